#include "CommandLine.h"
#include "DesignerArguments.h"
#include "DesignerTestSupport.h"
#include "LabelDesignerLauncher.h"
#include "LabelTestSupport.h"
#include "MessageBox.h"
#include "ScreenTest.h"
#include "Session.h"
#include "frmPrintMain.h"
#include "frmPrintParms.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

namespace {

// --- The command line ------------------------------------------------------------------------

// The command Tolvane builds from the designer path and a format file, split without a shell
// into the program and its argument, and read back by the designer as the same file.
TEST(DesignerCommand, TheFileReachesTheDesignerAsItIsNamed) {
    const struct {
        const char* path;
        const char* file;
        const char* command;
        const char* program;
        const char* argument;  // nullptr: none
    } cases[] = {
        {"\"/opt/tolvane/bin/tolvane-designer\"", "/srv/labels/A1.btw",
         "\"/opt/tolvane/bin/tolvane-designer\" /f=\"/srv/labels/A1.btw\"",
         "/opt/tolvane/bin/tolvane-designer", "/f=\"/srv/labels/A1.btw\""},
        {"\"/opt/My Apps/tolvane-designer\"", "/srv/Case Labels/A 1.btw",
         "\"/opt/My Apps/tolvane-designer\" /f=\"/srv/Case Labels/A 1.btw\"",
         "/opt/My Apps/tolvane-designer", "/f=\"/srv/Case Labels/A 1.btw\""},
        {"\"/opt/d\"", "/srv/O'Neil \"big\" $(rm -rf ~) ;%&|.btw",
         "\"/opt/d\" /f=\"/srv/O'Neil \"big\" $(rm -rf ~) ;%&|.btw\"", "/opt/d",
         "/f=\"/srv/O'Neil \"big\" $(rm -rf ~) ;%&|.btw\""},
        // -BTPATH= takes a path as written, blanks and all, without quotes.
        {"/opt/Label Designer/designer", "/srv/a.btw",
         "/opt/Label Designer/designer /f=\"/srv/a.btw\"", "/opt/Label Designer/designer",
         "/f=\"/srv/a.btw\""},
        {"designer", "/srv/a.btw", "designer /f=\"/srv/a.btw\"", "designer", "/f=\"/srv/a.btw\""},
        // A grade without a format file: the designer alone.
        {"\"/opt/tolvane/bin/tolvane-designer\"", "", "\"/opt/tolvane/bin/tolvane-designer\"",
         "/opt/tolvane/bin/tolvane-designer", nullptr},
        {"/opt/bt/bartend", "", "/opt/bt/bartend", "/opt/bt/bartend", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        const QString command =
            BuildLabelDesignerCommand(QString::fromUtf8(c.path), QString::fromUtf8(c.file));
        EXPECT_EQ(command, QString::fromUtf8(c.command));
        const DesignerCommand split = SplitDesignerCommand(command);
        EXPECT_EQ(split.program, QString::fromUtf8(c.program));
        const QStringList arguments =
            c.argument ? QStringList{QString::fromUtf8(c.argument)} : QStringList();
        EXPECT_EQ(split.arguments, arguments);
        EXPECT_EQ(ReadDesignerArguments(split.arguments).formatFile, QString::fromUtf8(c.file));
    }
}

// What the designer makes of its arguments: Tolvane's one argument, the same typed in a
// shell (quotes gone, perhaps split at blanks), a file alone, the two requests.
TEST(DesignerCommand, TheDesignerReadsItsArguments) {
    const QString here = QDir::currentPath();
    const struct {
        QStringList arguments;
        QString file;
        bool version;
    } cases[] = {
        {{}, QString(), false},
        {{QStringLiteral("/f=\"/a/b c.btw\"")}, QStringLiteral("/a/b c.btw"), false},
        {{QStringLiteral("/F=\"/a/b.btw\"")}, QStringLiteral("/a/b.btw"), false},
        {{QStringLiteral("/f=/a/b c.btw")}, QStringLiteral("/a/b c.btw"), false},
        {{QStringLiteral("/f=/a/b"), QStringLiteral("c.btw")}, QStringLiteral("/a/b c.btw"), false},
        {{QStringLiteral("/f=\"/a/\"q\".btw\"")}, QStringLiteral("/a/\"q\".btw"), false},
        {{QStringLiteral("/f=\"rel/x.btw\"")}, here + QStringLiteral("/rel/x.btw"), false},
        {{QStringLiteral("/srv/labels/A1.btw")}, QStringLiteral("/srv/labels/A1.btw"), false},
        // A file name starting with ":" is a file, not a Qt resource (found by
        // fuzz/CommandLineFuzz.cpp).
        {{QStringLiteral(":A1.btw")}, here + QStringLiteral("/:A1.btw"), false},
        {{QStringLiteral("/f=\":x\"")}, here + QStringLiteral("/:x"), false},
        {{QStringLiteral("./lab/../A1.btw")}, here + QStringLiteral("/A1.btw"), false},
        {{QStringLiteral("--version")}, QString(), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(u'|').toStdString());
        const DesignerArguments read = ReadDesignerArguments(c.arguments);
        EXPECT_EQ(read.formatFile, c.file);
        EXPECT_EQ(read.version, c.version);
    }
    EXPECT_TRUE(ReadDesignerArguments({QStringLiteral("--help")}).help);
}

// --- Starting and closing a real designer ----------------------------------------------------

class DesignerProcess : public ::testing::Test {
protected:
    void TearDown() override {
        LabelDesignerLauncher::instance().Close();
        LabelDesignerLauncher::instance().setGraceMs(0);
    }
    static qint64 Running() { return LabelDesignerLauncher::instance().RunningProcessId(); }

    QTemporaryDir m_folder;
};

// Tolvane's designer, started on a file whose folder and name hold blanks, quotes and shell
// characters, gets exactly that file; asked to close, it quits by itself, the file as it was.
TEST_F(DesignerProcess, TheDesignerOpensTheFileItIsGivenAndQuitsWhenAsked) {
    const QString folder = m_folder.filePath(QStringLiteral("Case \"Labels\" $(x);%"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString file = folder + QStringLiteral("/O'Neil A 1.btw");
    const QByteArray bytes = ReadBytes(ShippedFormat(QStringLiteral("StandardCase.btw")));
    ASSERT_TRUE(WriteBytes(file, bytes));

    const std::optional<QString> failure = StartLabelDesigner(
        BuildLabelDesignerCommand(DefaultBarTenderPath(), file),
        {QStringLiteral("plant"), 42, QStringLiteral("PACK2"), QStringLiteral("operator")});
    ASSERT_FALSE(failure) << failure->toStdString();
    const qint64 pid = Running();
    ASSERT_GT(pid, 0);
    QTRY_VERIFY_WITH_TIMEOUT(HandlesTermination(pid), 30000);
    EXPECT_EQ(ReadDesignerArguments(ProcessArguments(pid)).formatFile, file);
    EXPECT_EQ(ProcessEnvironmentValue(pid, QStringLiteral("TOLVANE_DESIGNER_DATA_SOURCE")),
              "plant");
    EXPECT_EQ(ProcessEnvironmentValue(pid, QStringLiteral("TOLVANE_DESIGNER_GRADE_ID")), "42");
    EXPECT_EQ(ProcessEnvironmentValue(pid, QStringLiteral("TOLVANE_DESIGNER_STATION")), "PACK2");
    EXPECT_EQ(ProcessEnvironmentValue(pid, QStringLiteral("TOLVANE_DESIGNER_LOGIN")), "operator");

    EXPECT_EQ(LabelDesignerLauncher::instance().Close(), LabelDesignerLauncher::Closed::Quit);
    EXPECT_TRUE(ProcessGone(pid));
    EXPECT_EQ(Running(), 0);
    EXPECT_EQ(ReadBytes(file), bytes);
    EXPECT_EQ(LabelDesignerLauncher::instance().Close(),
              LabelDesignerLauncher::Closed::NoneRunning);
}

// A designer that does not quit when asked is killed once the grace period is over.
TEST_F(DesignerProcess, ADesignerThatDoesNotQuitIsKilled) {
    const QString script = m_folder.filePath(QStringLiteral("stubborn designer"));
    ASSERT_TRUE(WriteBytes(script, "#!/bin/sh\ntrap '' TERM\nwhile :; do sleep 0.2; done\n"));
    QFile(script).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    LabelDesignerLauncher::instance().setGraceMs(200);

    ASSERT_FALSE(
        StartLabelDesigner(BuildLabelDesignerCommand(script, QStringLiteral("/x.btw")), {}));
    const qint64 pid = Running();
    ASSERT_GT(pid, 0);
    QTRY_VERIFY_WITH_TIMEOUT(HandlesTermination(pid), 30000);
    EXPECT_EQ(ProcessArguments(pid).last(), "/f=\"/x.btw\"");
    EXPECT_EQ(ProcessEnvironmentValue(pid, QStringLiteral("TOLVANE_DESIGNER_DATA_SOURCE")), "");

    EXPECT_EQ(LabelDesignerLauncher::instance().Close(), LabelDesignerLauncher::Closed::Killed);
    EXPECT_TRUE(ProcessGone(pid));
}

// A designer that cannot be started says why, in the system's words.
TEST_F(DesignerProcess, ADesignerThatCannotStartSaysWhy) {
    const QString notExecutable = m_folder.filePath(QStringLiteral("designer.txt"));
    ASSERT_TRUE(WriteBytes(notExecutable, "text"));
    const struct {
        QString path;
        QString reason;
    } cases[] = {
        {QStringLiteral("/nonexistent/tolvane-designer"),
         QStringLiteral("/nonexistent/tolvane-designer: No such file or directory")},
        {QStringLiteral("\"/nonexistent/My Designer\""),
         QStringLiteral("/nonexistent/My Designer: No such file or directory")},
        {m_folder.path(), m_folder.path() + QStringLiteral(": Permission denied")},
        {notExecutable, notExecutable + QStringLiteral(": Permission denied")},
        {QStringLiteral("no-such-designer-anywhere"),
         QStringLiteral("no-such-designer-anywhere: No such file or directory")},
        {QString(), QStringLiteral("no designer program is named (the designer path is empty)")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        const std::optional<QString> failure =
            StartLabelDesigner(BuildLabelDesignerCommand(c.path, QStringLiteral("/x.btw")), {});
        ASSERT_TRUE(failure);
        EXPECT_EQ(*failure, c.reason);
        EXPECT_EQ(Running(), 0);
    }
}

// --- "&BarTender" on the print parameters screen, and the board -------------------------------

enum DemoStage {
    kReleasedWithHeader = 5,  // JTI-C2L-11, the standard case format
    kReleasedNoFormat = 6,    // JTI-X3F-11, no format file
};

// The print parameters screen over the demo plant for the user "sa", with Tolvane's own
// designer as the designer command (the default path, as a login sets it).
class BarTenderCommand : public DemoPlantScreenTest {
protected:
    void Arrange() override {
        Session& session = Session::instance();
        session.SystemAdministrator = true;
        session.BarTenderPath = DefaultBarTenderPath();
        session.LabelDataSource = db->Name();
    }
    void TearDown() override {
        LabelDesignerLauncher::instance().Close();
        DemoPlantScreenTest::TearDown();
    }

    // The grade of a stage, its format file made a copy of the shipped one in a folder
    // whose name holds a blank.
    QString GiveOwnFormat(int stageId) {
        const QString folder = m_folder.filePath(QStringLiteral("plant labels"));
        QDir().mkpath(folder);
        const QString file = folder + QStringLiteral("/Standard Case.btw");
        WriteBytes(file, ReadBytes(ShippedFormat(QStringLiteral("StandardCase.btw"))));
        db->Exec(QStringLiteral("UPDATE grade SET LabelFormatFile = '%1' WHERE GradeId = (SELECT "
                                "GradeId FROM prizedheaderstage WHERE PrizedHeaderStageId = %2)")
                     .arg(file)
                     .arg(stageId));
        return file;
    }
    int GradeOfStage(int stageId) const {
        return db
            ->Scalar(QStringLiteral(
                         "SELECT GradeId FROM prizedheaderstage WHERE PrizedHeaderStageId = ?"),
                     {stageId})
            .toInt();
    }
    static void OpenStage(int stageId) {
        ScreenParms parms;
        parms.Text1 = QStringLiteral("RESTRICTED");
        parms.Id1 = stageId;
        Open<frmPrintParms>(parms);
    }
    static qint64 Running() { return LabelDesignerLauncher::instance().RunningProcessId(); }

    QTemporaryDir m_folder;
};

// "&BarTender" opens the grade's format in a designer of its own, told the plant's data source
// and the grade; pressed again, it closes that designer without saving and opens a new one.
TEST_P(BarTenderCommand, PressedTwiceClosesTheFirstDesignerWithoutSaving) {
    const QString file = GiveOwnFormat(kReleasedWithHeader);
    const QByteArray bytes = ReadBytes(file);
    OpenStage(kReleasedWithHeader);

    Click("cmdBarTender");
    const qint64 first = Running();
    ASSERT_GT(first, 0);
    QTRY_VERIFY_WITH_TIMEOUT(HandlesTermination(first), 30000);
    EXPECT_EQ(ProcessArguments(first), QStringList{QStringLiteral("/f=\"%1\"").arg(file)});
    EXPECT_EQ(ProcessEnvironmentValue(first, QStringLiteral("TOLVANE_DESIGNER_DATA_SOURCE")),
              db->Name());
    EXPECT_EQ(ProcessEnvironmentValue(first, QStringLiteral("TOLVANE_DESIGNER_GRADE_ID")),
              QString::number(GradeOfStage(kReleasedWithHeader)));

    Click("cmdBarTender");
    const qint64 second = Running();
    EXPECT_TRUE(ProcessGone(first));
    ASSERT_GT(second, 0);
    EXPECT_NE(second, first);
    QTRY_VERIFY_WITH_TIMEOUT(HandlesTermination(second), 30000);
    EXPECT_EQ(ProcessArguments(second), QStringList{QStringLiteral("/f=\"%1\"").arg(file)});
    EXPECT_TRUE(MessageBox::shown().isEmpty());
    EXPECT_EQ(ReadBytes(file), bytes);
}

// A grade without a format file opens the designer without a file.
TEST_P(BarTenderCommand, AGradeWithoutAFormatOpensTheDesignerAlone) {
    OpenStage(kReleasedNoFormat);
    Click("cmdBarTender");
    const qint64 pid = Running();
    ASSERT_GT(pid, 0);
    QTRY_VERIFY_WITH_TIMEOUT(HandlesTermination(pid), 30000);
    EXPECT_EQ(ProcessArguments(pid), QStringList());
    EXPECT_TRUE(MessageBox::shown().isEmpty());
}

// A designer path that starts nothing is told, with the reason; the screen stays.
TEST_P(BarTenderCommand, ADesignerThatCannotBeStartedIsTold) {
    Session::instance().BarTenderPath = QStringLiteral("/opt/Seagull/bartend");
    GiveOwnFormat(kReleasedWithHeader);
    OpenStage(kReleasedWithHeader);
    Click("cmdBarTender");
    EXPECT_EQ(Running(), 0);
    const ShownMessage message = LastMessage();
    EXPECT_EQ(message.text,
              "The Label Designer Could Not Be Started!\n\n/opt/Seagull/bartend: "
              "No such file or directory");
    EXPECT_EQ(message.title, "Tolvane");
    EXPECT_EQ(message.icon, MsgIcon::Exclamation);
    EXPECT_TRUE(Opened<frmPrintParms>()->isVisible());
}

// Closing the board closes a designer that is still open, without saving.
TEST_P(BarTenderCommand, ClosingTheBoardClosesTheDesigner) {
    const QString file = GiveOwnFormat(kReleasedWithHeader);
    const QByteArray bytes = ReadBytes(file);
    ASSERT_FALSE(StartLabelDesigner(BuildLabelDesignerCommand(DefaultBarTenderPath(), file), {}));
    const qint64 pid = Running();
    ASSERT_GT(pid, 0);
    QTRY_VERIFY_WITH_TIMEOUT(HandlesTermination(pid), 30000);

    frmPrintMain& board = Open<frmPrintMain>(QSize(900, 640));
    Find<QPushButton>("cmdClose")->click();
    EXPECT_FALSE(board.isVisible());
    EXPECT_TRUE(ProcessGone(pid));
    EXPECT_EQ(Running(), 0);
    EXPECT_EQ(ReadBytes(file), bytes);
}

INSTANTIATE_ON_SQLITE(BarTenderCommand);

}  // namespace
