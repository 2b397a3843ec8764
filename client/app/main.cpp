// The client's entry point: builds the modules and windows in their fixed order,
// starts work and runs the event loop; takes everything down in reverse order.
#include "account/TUserModule.h"
#include "account/forms/TChangeMailingAddressForm.h"
#include "account/forms/TChangePasswordForm.h"
#include "account/forms/TChangeProfileForm.h"
#include "account/forms/TChangeValidateEmailForm.h"
#include "account/forms/TForgotPasswordForm.h"
#include "account/forms/TLoginForm.h"
#include "account/forms/TRegisterNewUserForm.h"
#include "app/AppBuilder.h"
#include "app/QuitSignalHandler.h"
#include "app/TApplication.h"
#include "cashier/CashierLinks.h"
#include "cashier/TCashierModule.h"
#include "cashier/forms/TCashierForm.h"
#include "cashier/forms/TDepositForm.h"
#include "cashier/forms/TTransactionHistoryForm.h"
#include "cashier/forms/TTransferFundsForm.h"
#include "cashier/forms/TWithdrawalForm.h"
#include "core/AppOptions.h"
#include "core/TLogger.h"
#include "core/TSessionModule.h"
#include "core/forms/TConnectingForm.h"
#include "core/forms/TExitForm.h"
#include "files/TFileManagerModule.h"
#include "lobby/TLobbyModule.h"
#include "lobby/forms/ProcessInfoPanel.h"
#include "lobby/forms/TLobbyForm.h"
#include "lobby/forms/TThemeEngineModule.h"
#include "net/TParserModule.h"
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
#include "tournaments/TournamentLinks.h"
#include "tournaments/forms/TFindPlayerForm.h"
#include "tournaments/forms/TTournLeaderPointsForm.h"
#include "tournaments/forms/TTournamentLeaderBoardForm.h"
#include "tournaments/forms/TournamentWindowFactory.h"
#include "ui/forms/TAboutForm.h"
#include "ui/forms/TBlackJackLobbyForm.h"
#include "ui/forms/TBlackJackWelcomeForm.h"
#include "ui/forms/TCustomSupportForm.h"
#include "ui/forms/TLoyaltyStoreForm.h"
#include "ui/forms/TPasswordForm.h"
#include "ui/forms/TPictureMessageForm.h"
#include "ui/forms/TTablePasswordForm.h"
#include "ui/forms/TWelcomeMessageForm.h"
#include "webservice/forms/TChangePlayerImageForm.h"
#include "webservice/forms/TLogUploadForm.h"
#include "webservice/forms/TSelectLogoImageForm.h"

#include <QShortcut>

#include <cstdio>
#include <exception>

namespace {

// The order matters: the logger reads the session module's settings, the connection
// module must exist before the parser (which registers with it), the skin holder
// before the windows that take their look from it, and the session protocol is
// attached once the modules it talks to exist.
void BuildApplication(cr::AppBuilder &App)
{
    App.Create(SessionModule);
    App.Open([] { Logger.Open(cr::AppOptions::DataDir(), SessionModule->Settings()); },
             [] { Logger.Close(); });
    App.Create(ConnectingForm);
    // Paint the splash before the rest is built.
    ConnectingForm->show();
    QCoreApplication::processEvents();
    App.Create(TCPSocketModule);
    App.Create(ParserModule);
    App.Create(FileManagerModule);
    App.Create(ThemeEngineModule);
    App.Create(LobbyModule);
    App.Create(LobbyForm);
    // The session protocol joins the modules built so far; modules created after this
    // point (the cashier) replace its stand-in routes with their own.
    SessionModule->AttachProtocol();
    App.Create(ProcessModule);
    cr::TableWindowFactory::Install(*ProcessModule);
    App.Create(WaitingListsModule);
    App.Create(WaitingListJoinForm);
    App.Create(WaitingListTakePlaceForm);
    App.Create(TournamentModule);
    App.Create(UserModule);
    App.Create(PlayerNotesModule);
    App.Create(TableHudModule);
    App.Open([] { cr::TournamentLinks::Attach(*TournamentModule, UserModule, LobbyModule, ProcessModule); },
             [] { cr::TournamentLinks::Detach(*TournamentModule, UserModule, LobbyModule, ProcessModule); });
    // The lobby's player list shows the labels of the player's notes.
    App.Open(
        [] {
            cr::ProcessInfoPanel::SetNoteLabelSource([](int UserID) {
                return PlayerNotesModule ? PlayerNotesModule->LabelColour(UserID) : QString();
            });
            PlayerNotesModule->OnNotesChanged.Set(LobbyForm, [](int) { LobbyForm->ProcessInfo()->update(); });
            // ...and the player search names the label of his note on the player found.
            UserModule->Hooks().NoteLabelName = [](int Label) {
                return cr::NoteLabels::Name(SessionModule ? &SessionModule->Settings() : nullptr, Label);
            };
        },
        [] {
            cr::ProcessInfoPanel::SetNoteLabelSource(nullptr);
            UserModule->Hooks().NoteLabelName = nullptr;
        });
    // The debug window, for testers only: Ctrl+Shift+F12 in the lobby under the
    // diagnostics condition; otherwise the keys do nothing.
    auto *debugKeys = new QShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+F12")), LobbyForm);
    QObject::connect(debugKeys, &QShortcut::activated, [] { TDebugForm::Open(); });
    App.Create(CashierModule);
    App.Open([] { cr::CashierLinks::Attach(*CashierModule, UserModule, LobbyModule, ProcessModule); },
             [] { cr::CashierLinks::Detach(*CashierModule, UserModule, LobbyModule, ProcessModule); });
    // Statistics and recorded hands join the process, user and lobby modules built above.
    App.Create(SessionStats);
    App.Create(RecordedHandsModule);
    App.Create(HandHistoryExporter);
    App.Create(CashierForm);
    App.Create(TransactionHistoryForm);
    App.Create(DepositForm);
    App.Create(WithdrawalForm);
    App.Create(ExitForm);
    App.Create(TransferFundsForm);
    App.Open(
        [] {
            if (UserModule)
                UserModule->Hooks().ShowTransferFunds.Set(TransferFundsForm,
                                                          [] { TransferFundsForm->ShowTransfer(); });
        },
        [] {
            if (UserModule)
                UserModule->Hooks().ShowTransferFunds.Clear();
        });
    App.Create(PictureMessageForm);
    App.Create(PasswordForm);
    App.Create(TablePasswordForm);
    App.Create(LoginForm);
    App.Create(RegisterNewUserForm);
    App.Create(ForgotPasswordForm);
    App.Create(ChangePasswordForm);
    App.Create(ChangeProfileForm);
    App.Create(ChangeValidateEmailForm);
    App.Create(ChangeMailingAddressForm);
    App.Create(WelcomeMessageForm);
    App.Create(AboutForm);
    App.Create(CustomSupportForm);
    App.Create(LoyaltyStoreForm);
    App.Create(BlackJackLobbyForm);
    App.Create(BlackJackWelcomeForm);
    App.Create(FindPlayerForm);
    App.Create(TournLeaderPointsForm);
    App.Create(TournamentLeaderBoardForm);
    App.Open([] { cr::TournamentWindowFactory::Install(*TournamentModule); },
             [] { cr::TournamentWindowFactory::Uninstall(*TournamentModule); });
    App.Create(ProcessStatisticsForm);
    App.Create(HandHistoryExportForm);
    // The Requests menu opens the export too, after a login when there is none.
    LobbyForm->ShowHandHistoryExport = [] {
        if (UserModule && !UserModule->Logged())
            UserModule->ShowLogin();
        else if (HandHistoryExportForm)
            HandHistoryExportForm->ShowExport();
    };
    App.Create(RecordedHandsForm);
    App.Create(RequestHandHistoryForm);
    App.Create(SelectLogoImageForm);
    App.Create(ChangePlayerImageForm);
    App.Create(LogUploadForm);
}

void ReportStartFailure(const char *What)
{
    const QString line = QStringLiteral("Application start failed: ") + QString::fromLocal8Bit(What);
    Logger.Log(line, 1);
    if (!Logger.IsOpen())
        std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
}

} // namespace

int main(int argc, char **argv)
{
    // The browser engine learns the table views' scheme and settings before it starts.
    cr::TableViewSandbox::PrepareEngine();
    TApplication app(argc, argv);
    cr::AppOptions::ParseApplicationArguments();
    cr::QuitSignalHandler quitSignals;

    int exitCode = 0;
    cr::AppBuilder builder;
    // A failure while building or starting ends the program quietly after one log line.
    try {
        BuildApplication(builder);
        SessionModule->StartApplication();
        exitCode = app.exec();
    } catch (const std::exception &error) {
        ReportStartFailure(error.what());
        exitCode = 1;
    } catch (...) {
        ReportStartFailure("unknown failure");
        exitCode = 1;
    }
    builder.DestroyAll();
    return exitCode;
}
