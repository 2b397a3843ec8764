// The client's entry point: builds the modules and windows in their fixed order,
// starts work and runs the event loop; takes everything down in reverse order.
#include "app/AppBuilder.h"
#include "app/QuitSignalHandler.h"
#include "app/TApplication.h"
#include "core/AppOptions.h"
#include "core/TLogger.h"
#include "core/TSessionModule.h"
#include "core/forms/TConnectingForm.h"
#include "core/forms/TExitForm.h"
#include "files/TFileManagerModule.h"
#include "lobby/TLobbyModule.h"
#include "lobby/forms/TLobbyForm.h"
#include "lobby/forms/TThemeEngineModule.h"
#include "net/TParserModule.h"
#include "net/TTCPSocketModule.h"
#include "tables/TProcessModule.h"
#include "tables/forms/TableWindowFactory.h"
#include "ui/forms/TPasswordForm.h"
#include "ui/forms/TPictureMessageForm.h"
#include "ui/forms/TTablePasswordForm.h"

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
    App.Create(ExitForm);
    App.Create(PictureMessageForm);
    App.Create(PasswordForm);
    App.Create(TablePasswordForm);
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
