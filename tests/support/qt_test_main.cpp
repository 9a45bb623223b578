// GoogleTest runner for tests that need a Qt application, headless.
#include <gtest/gtest.h>

#if defined(ZERTANKI_TEST_WIDGETS)
#include <QApplication>
using TestApplication = QApplication;
#elif defined(ZERTANKI_TEST_CORE)
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#else
#include <QGuiApplication>
using TestApplication = QGuiApplication;
#endif

// Creates the Qt application type chosen at compile time and keeps it alive while GoogleTest runs
// every test.
int main(int argc, char** argv)
{
    // A platform given from outside wins; the choice must precede the application's constructor,
    // which reads it.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TestApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
