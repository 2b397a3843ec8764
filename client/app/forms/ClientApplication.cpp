/*
 * Builds the whole client in its constructor through six stages, creating modules and windows
 * through FParts and pairing most links and global settings with the step that undoes them.
 * Creation order is dependency order, so each link finds the modules it needs already built. If a
 * stage throws, the failure is logged, FParts takes down whatever exists and BuildFailed is
 * thrown; otherwise the destructor does the same take-down.
 */
#include "app/forms/ClientApplication.h"

#include "account/TUserModule.h"
#include "account/forms/TChangePasswordForm.h"
#include "account/forms/TChangeProfileForm.h"
#include "account/forms/TChangeValidateEmailForm.h"
#include "account/forms/TForgotPasswordForm.h"
#include "account/forms/TLoginForm.h"
#include "account/forms/TRegisterNewUserForm.h"
#include "app/ClientLinks.h"
#include "cashier/TCashierModule.h"
#include "cashier/forms/TCashierForm.h"
#include "cashier/forms/TChangeMailingAddressForm.h"
#include "cashier/forms/TDepositForm.h"
#include "cashier/forms/TTransactionHistoryForm.h"
#include "cashier/forms/TTransferFundsForm.h"
#include "cashier/forms/TWithdrawalForm.h"
#include "core/AppOptions.h"
#include "core/TLogger.h"
#include "core/TMessagePresenter.h"
#include "core/TSessionModule.h"
#include "files/TFileManagerModule.h"
#include "lobby/TLobbyModule.h"
#include "lobby/forms/ProcessInfoPanel.h"
#include "lobby/forms/TAboutForm.h"
#include "lobby/forms/TBlackJackLobbyForm.h"
#include "lobby/forms/TBlackJackWelcomeForm.h"
#include "lobby/forms/TCustomSupportForm.h"
#include "lobby/forms/TLobbyForm.h"
#include "lobby/forms/TWelcomeMessageForm.h"
#include "net/TParserModule.h"
#include "net/TSessionProtocol.h"
#include "net/TTCPSocketModule.h"
#include "tables/HandHistoryExport.h"
#include "tables/NoteLabels.h"
#include "tables/PlayerNotes.h"
#include "tables/RecordedHands.h"
#include "tables/SessionStatistics.h"
#include "tables/TProcessModule.h"
#include "tables/TableHud.h"
#include "tables/WaitingLists.h"
#include "tables/forms/TDebugForm.h"
#include "tables/forms/THandHistoryExportForm.h"
#include "tables/forms/TProcessStatisticsForm.h"
#include "tables/forms/TRecordedHandsForm.h"
#include "tables/forms/TRequestHandHistoryForm.h"
#include "tables/forms/TWaitingListJoinForm.h"
#include "tables/forms/TWaitingListTakePlaceForm.h"
#include "tables/forms/TableViewSandbox.h"
#include "tables/forms/TableWindowFactory.h"
#include "tournaments/TTournamentModule.h"
#include "tournaments/forms/TFindPlayerForm.h"
#include "tournaments/forms/TTournLeaderPointsForm.h"
#include "tournaments/forms/TTournamentLeaderBoardForm.h"
#include "tournaments/forms/TournamentWindowFactory.h"
#include "ui/forms/TConnectingForm.h"
#include "ui/forms/TExitForm.h"
#include "ui/forms/TLoyaltyStoreForm.h"
#include "ui/forms/TPasswordForm.h"
#include "ui/forms/TPictureMessageForm.h"
#include "ui/forms/TTablePasswordForm.h"
#include "ui/forms/TThemeEngineModule.h"
#include "webservice/forms/TChangePlayerImageForm.h"
#include "webservice/forms/TLogUploadForm.h"
#include "webservice/forms/TSelectLogoImageForm.h"

#include <QCoreApplication>
#include <QShortcut>

#include <cstdio>
#include <exception>

namespace cr {

// The order matters: the logger reads the session module's settings, the connection
// module must exist before the parser (which registers with it), the skin holder
// before the windows that take their look from it, and each module is linked once the
// modules it talks to exist.
ClientApplication::ClientApplication(const Options &Settings)
{
    // Holds the failure text so the report and the rethrown BuildFailed carry the same words, for
    // standard exceptions and anything else thrown.
    QString failure;
    try {
        Build(Settings);
        return;
    } catch (const std::exception &error) {
        failure = QString::fromLocal8Bit(error.what());
    } catch (...) {
        failure = QStringLiteral("unknown failure");
    }
    // Reported while the log is still open, then everything built goes.
    ReportStartFailure(failure);
    FParts.DestroyAll();
    // Callers see only BuildFailed, whatever was first thrown, with the message already logged;
    // for example a std::runtime_error from a stage becomes BuildFailed with the same text.
    throw BuildFailed(failure.toStdString());
}

ClientApplication::~ClientApplication()
{
    // Runs the same take-down the failed constructor uses, over every part created and opened.
    FParts.DestroyAll();
}

void ClientApplication::Start()
{
    // Valid only after a successful build, since SessionModule is created in the first stage and
    // used here without a check.
    SessionModule->StartApplication();
}

void ClientApplication::ReportStartFailure(const QString &What)
{
    const QString line = QStringLiteral("Application start failed: ") + What;
    Logger.Log(line, 1);
    // A failure before Logger.Open ran, such as one while building the session module, would
    // otherwise leave no trace, so the line goes to standard error.
    if (!Logger.IsOpen())
        std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
}

void ClientApplication::Build(const Options &Settings)
{
    // Each stage uses modules created by the ones before it; for example BuildAccount links the
    // user module to the process module made in BuildTables.
    BuildSession(Settings);
    BuildLobby(Settings);
    BuildTables();
    BuildAccount(Settings);
    BuildCashier();
    BuildWindows();
}

void ClientApplication::BuildSession(const Options &Settings)
{
    // The override step is registered only when a folder or file was given, so empty options leave
    // the command-line values and add no reset step.
    if (!Settings.DataDir.isEmpty() || !Settings.SettingsFile.isEmpty())
        FParts.Open(
            [&Settings] {
                if (!Settings.DataDir.isEmpty())
                    AppOptions::SetDataDir(Settings.DataDir);
                if (!Settings.SettingsFile.isEmpty())
                    AppOptions::SetSettingsFile(Settings.SettingsFile);
            },
            [] { AppOptions::Reset(); });
    FParts.Create(SessionModule);
    if (Settings.QuitApplication)
        SessionModule->QuitApplication = Settings.QuitApplication;
    // The logger opens from the data folder, which the first step may just have changed, and from
    // the session module's settings, so both must come first.
    FParts.Open([] { Logger.Open(AppOptions::DataDir(), SessionModule->Settings()); },
                [] { Logger.Close(); });
    FParts.Create(ConnectingForm);
    if (Settings.ShowSplash) {
        // Paint the splash before the rest is built.
        ConnectingForm->show();
        // Lets the window system draw the splash now; the remaining stages would otherwise hold
        // off painting until the event loop starts.
        QCoreApplication::processEvents();
    }
    FParts.Create(TCPSocketModule);
    FParts.Create(ParserModule);
    FParts.Create(FileManagerModule);
}

void ClientApplication::BuildLobby(const Options &Settings)
{
    FParts.Create(ThemeEngineModule);
    if (TMessagePresenter *presenter = Settings.Presenter)
        FParts.Open([presenter] { SetMessagePresenter(presenter); },
                    [presenter] {
                        // Clears the presenter only while it is still this one, so a presenter
                        // installed later by other code is left in place.
                        if (&MessagePresenter() == presenter)
                            SetMessagePresenter(nullptr);
                    });
    FParts.Create(LobbyModule);
    FParts.Create(LobbyForm);
    // The session protocol joins the modules built so far; modules created after this
    // point (the cashier) replace its stand-in routes with their own.
    FParts.Create(SessionProtocol);
}

void ClientApplication::BuildTables()
{
    FParts.Create(ProcessModule);
    // ClientLinks has no unlink for the process module, so this link is a plain call rather than
    // an Open pair.
    ClientLinks::LinkProcess(*ProcessModule, LobbyModule);
    TableWindowFactory::Install(*ProcessModule);
    FParts.Create(WaitingListsModule);
    FParts.Open([] { ClientLinks::LinkWaitingLists(*WaitingListsModule, LobbyModule); },
                [] { ClientLinks::UnlinkWaitingLists(*WaitingListsModule, LobbyModule); });
    FParts.Create(WaitingListJoinForm);
    FParts.Create(WaitingListTakePlaceForm);
    // Created here, but linked only in BuildAccount once the user module exists.
    FParts.Create(TournamentModule);
}

void ClientApplication::BuildAccount(const Options &Settings)
{
    FParts.Create(UserModule);
    if (!Settings.UseCredentialStore)
        UserModule->SetCredentialVault(nullptr);
    // The user module talks to the session, parser, lobby and process modules, all built in
    // earlier stages; the undo step unlinks from the same four.
    FParts.Open(
        [] { ClientLinks::LinkUser(*UserModule, SessionModule, ParserModule, LobbyModule, ProcessModule); },
        [] {
            ClientLinks::UnlinkUser(*UserModule, SessionModule, ParserModule, LobbyModule, ProcessModule);
        });
    FParts.Create(PlayerNotesModule);
    FParts.Create(TableHudModule);
    FParts.Open(
        [] { ClientLinks::LinkTournament(*TournamentModule, UserModule, LobbyModule, ProcessModule); },
        [] { ClientLinks::UnlinkTournament(*TournamentModule, UserModule, LobbyModule, ProcessModule); });
    FParts.Open(
        [] {
            ClientLinks::LinkNotes(*UserModule);
            // The lobby's player list shows the labels of the player's notes.
            ProcessInfoPanel::SetNoteLabelSource([](int UserID) {
                // With no notes module the panel gets an empty label for every player.
                return PlayerNotesModule ? PlayerNotesModule->LabelColour(UserID) : QString();
            });
            // Any change to a note redraws the lobby's player panel, whatever player it concerns.
            PlayerNotesModule->OnNotesChanged.Set(LobbyForm, [](int) { LobbyForm->ProcessInfo()->update(); });
        },
        [] {
            ProcessInfoPanel::SetNoteLabelSource(nullptr);
            ClientLinks::UnlinkNotes(*UserModule);
        });
    // The debug window, for testers only: Ctrl+Shift+F12 in the lobby under the
    // diagnostics condition; otherwise the keys do nothing.
    auto *debugKeys = new QShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+F12")), LobbyForm);
    QObject::connect(debugKeys, &QShortcut::activated, [] { TDebugForm::Open(); });
}

void ClientApplication::BuildCashier()
{
    FParts.Create(CashierModule);
    FParts.Open([] { ClientLinks::LinkCashier(*CashierModule, UserModule, LobbyModule, ProcessModule); },
                [] { ClientLinks::UnlinkCashier(*CashierModule, UserModule, LobbyModule, ProcessModule); });
    // Statistics and recorded hands join the process, user and lobby modules built above.
    FParts.Create(SessionStats);
    // Statistics and recorded hands are linked by plain calls; ClientLinks offers them no unlink
    // step.
    ClientLinks::LinkStatistics(*SessionStats, UserModule, LobbyModule);
    FParts.Create(RecordedHandsModule);
    ClientLinks::LinkRecordedHands(*RecordedHandsModule, LobbyModule);
    FParts.Create(HandHistoryExporter);
    FParts.Create(CashierForm);
    FParts.Create(TransactionHistoryForm);
    FParts.Create(DepositForm);
    FParts.Create(WithdrawalForm);
    FParts.Create(ExitForm);
    FParts.Create(TransferFundsForm);
    FParts.Open(
        [] {
            // The user module opens the transfer window through this hook, tied to
            // TransferFundsForm; the undo step clears it before the window goes.
            UserModule->Hooks().ShowTransferFunds.Set(TransferFundsForm,
                                                      [] { TransferFundsForm->ShowTransfer(); });
        },
        [] { UserModule->Hooks().ShowTransferFunds.Clear(); });
}

void ClientApplication::BuildWindows()
{
    FParts.Create(PictureMessageForm);
    FParts.Create(PasswordForm);
    FParts.Create(TablePasswordForm);
    FParts.Create(LoginForm);
    FParts.Create(RegisterNewUserForm);
    FParts.Create(ForgotPasswordForm);
    FParts.Create(ChangePasswordForm);
    FParts.Create(ChangeProfileForm);
    FParts.Create(ChangeValidateEmailForm);
    FParts.Create(ChangeMailingAddressForm);
    FParts.Create(WelcomeMessageForm);
    FParts.Create(AboutForm);
    FParts.Create(CustomSupportForm);
    FParts.Create(LoyaltyStoreForm);
    FParts.Create(BlackJackLobbyForm);
    FParts.Create(BlackJackWelcomeForm);
    FParts.Create(FindPlayerForm);
    FParts.Create(TournLeaderPointsForm);
    FParts.Create(TournamentLeaderBoardForm);
    // The tournament window factory is installed only after the tournament windows are created,
    // and removed before they are taken down.
    FParts.Open([] { TournamentWindowFactory::Install(*TournamentModule); },
                [] { TournamentWindowFactory::Uninstall(*TournamentModule); });
    FParts.Create(ProcessStatisticsForm);
    FParts.Create(HandHistoryExportForm);
    // The Requests menu opens the export too, after a login when there is none.
    LobbyForm->ShowHandHistoryExport = [] {
        // Both globals are read when the command runs, not when it is set: a missing user module
        // lets the export open directly, and a missing export window makes the command do nothing.
        if (UserModule && !UserModule->Logged())
            UserModule->ShowLogin();
        else if (HandHistoryExportForm)
            HandHistoryExportForm->ShowExport();
    };
    FParts.Create(RecordedHandsForm);
    FParts.Create(RequestHandHistoryForm);
    FParts.Create(SelectLogoImageForm);
    FParts.Create(ChangePlayerImageForm);
    FParts.Create(LogUploadForm);
}

std::unique_ptr<ClientApplication> BuildApplication(const ClientApplication::Options &Settings)
{
    // Any BuildFailed from the constructor passes through unchanged, so no half-built client is
    // ever returned.
    return std::make_unique<ClientApplication>(Settings);
}

} // namespace cr
