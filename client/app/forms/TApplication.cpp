#include "app/forms/TApplication.h"

#include "core/TSessionModule.h"

#include <exception>

TApplication::TApplication(int &argc, char **argv) : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("CorvalenPoker"));
    setOrganizationName(QStringLiteral("CorvalenPoker"));
    // Only the shutdown ends the loop: hiding the connecting window or closing the
    // last message box while nothing else is shown must not end the program.
    setQuitOnLastWindowClosed(false);
}

bool TApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &error) {
        if (SessionModule)
            SessionModule->ApplicationEventsException(error);
    } catch (...) {
        if (SessionModule)
            SessionModule->ApplicationEventsUnknownException();
    }
    return false;
}
