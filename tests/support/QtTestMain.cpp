// Runs GoogleTest inside a Qt application object so tests can use timers,
// sockets and (for window tests) widgets. Always offscreen unless told otherwise.
#include <gtest/gtest.h>

#if defined(CR_TEST_APP_WIDGETS)
#include "tables/forms/TableViewSandbox.h"

#include <QApplication>
using TestApplication = QApplication;
#elif defined(CR_TEST_APP_GUI)
#include <QGuiApplication>
using TestApplication = QGuiApplication;
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The browser engine's sandbox cannot run as root (as CI does); tests run
    // only local pages, so it is switched off for every test binary.
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox --disable-gpu");
    ::testing::InitGoogleTest(&argc, argv);
#if defined(CR_TEST_APP_WIDGETS)
    // The browser engine readied for table views, as the client does before its application object.
    cr::TableViewSandbox::PrepareEngine();
#endif
    TestApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
