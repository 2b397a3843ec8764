// Runs GoogleTest inside a Qt application object so tests can use timers,
// sockets and (for window tests) widgets. Always offscreen unless told otherwise.
#include <gtest/gtest.h>

#if defined(CR_TEST_APP_WIDGETS)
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
    ::testing::InitGoogleTest(&argc, argv);
    TestApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
