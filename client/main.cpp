// The client's entry point: builds the client (app/forms/ClientApplication), starts work
// and runs the event loop; takes everything down in reverse order.
#include "app/QuitSignalHandler.h"
#include "app/forms/ClientApplication.h"
#include "app/forms/TApplication.h"
#include "core/AppOptions.h"
#include "tables/forms/TableViewSandbox.h"

#include <exception>
#include <memory>

int main(int argc, char **argv)
{
    // The browser engine learns the table views' scheme and settings before it starts.
    cr::TableViewSandbox::PrepareEngine();
    TApplication app(argc, argv);
    cr::AppOptions::ParseApplicationArguments();
    cr::QuitSignalHandler quitSignals;

    int exitCode = 0;
    std::unique_ptr<cr::ClientApplication> client;
    // A failure while building or starting ends the program quietly after one log line.
    try {
        client = cr::BuildApplication({});
        client->Start();
        exitCode = app.exec();
    } catch (const cr::ClientApplication::BuildFailed &) {
        exitCode = 1; // reported while the client was taken down
    } catch (const std::exception &error) {
        cr::ClientApplication::ReportStartFailure(QString::fromLocal8Bit(error.what()));
        exitCode = 1;
    } catch (...) {
        cr::ClientApplication::ReportStartFailure(QStringLiteral("unknown failure"));
        exitCode = 1;
    }
    client.reset();
    return exitCode;
}
