/*
 * Points the tournament module's hooks at the client's windows: a lobby form per tournament
 * process, the password window, and showing or closing the table-move picture. Uninstall clears
 * the same four hooks. Each lambda holds a reference to the module it was installed on.
 */
#include "tournaments/forms/TournamentWindowFactory.h"

#include "tournaments/TTournamentModule.h"
#include "tournaments/forms/TTournamentLobbyForm.h"
#include "ui/forms/TPasswordForm.h"
#include "ui/forms/TPictureMessageForm.h"

namespace cr {

void TournamentWindowFactory::Install(TTournamentModule &Module)
{
    auto &links = Module.Hooks();
    links.CreateLobbyWindow =
        [&Module](TTournamentProcess &Process) -> std::unique_ptr<TournamentLobbyWindow> {
        return std::make_unique<TTournamentLobbyForm>(Module, Process.FTournamentID, Process.FName);
    };
    links.AskPassword.Set(&Module, [&Module](int TournamentID) {
        // Without the global password window the request is dropped.
        if (!PasswordForm)
            return;
        // The register handler is set again on every ask, so the answer always goes back to the
        // module that asked.
        PasswordForm->SetRegisterHandler(
            [&Module](int ID, const QString &Password) { Module.RegisterWithPassword(ID, Password); });
        PasswordForm->Ask(TournamentID);
    });
    links.ShowTableMovePicture.Set(&Module, [] {
        // The picture hooks do nothing while the global picture window is null.
        if (PictureMessageForm)
            PictureMessageForm->ShowPicture(TPictureMessageForm::TableMovePicture);
    });
    links.ClosePictureMessage.Set(&Module, [] {
        if (PictureMessageForm)
            PictureMessageForm->close();
    });
}

void TournamentWindowFactory::Uninstall(TTournamentModule &Module)
{
    auto &links = Module.Hooks();
    links.CreateLobbyWindow = nullptr;
    links.AskPassword.Clear();
    links.ShowTableMovePicture.Clear();
    links.ClosePictureMessage.Clear();
}

} // namespace cr
