#include <gtest/gtest.h>

#include <QTemporaryDir>

#if TOLVANE_TEST_WIDGETS
#include <QApplication>
using TestApplication = QApplication;
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif

// The main of every test program. Built twice: with widgets (tolvane_test_main), for test
// programs that run real widgets, and without (tolvane_test_main_core), for those that must
// link no widget library. Without a display (CI, and test discovery at build time) widgets
// use the offscreen platform. Settings and data land in a private temporary home so a test
// never touches the operator's own files.
int main(int argc, char** argv) {
#if TOLVANE_TEST_WIDGETS
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
#endif
    // Where the programs under test (tolvane-admin, Quillon) and the source tree are.
    if (qEnvironmentVariableIsEmpty("TOLVANE_BIN_DIR"))
        qputenv("TOLVANE_BIN_DIR", TOLVANE_DEFAULT_BIN_DIR);
    if (qEnvironmentVariableIsEmpty("TOLVANE_SOURCE_DIR"))
        qputenv("TOLVANE_SOURCE_DIR", TOLVANE_DEFAULT_SOURCE_DIR);
    QTemporaryDir home;
    if (qEnvironmentVariableIsEmpty("TOLVANE_KEEP_HOME")) {
        qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
        qputenv("XDG_DATA_HOME", (home.path() + "/data").toUtf8());
        qputenv("XDG_STATE_HOME", (home.path() + "/state").toUtf8());
    }
    TestApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
