/*
 * Tests the screen-test fixture's helpers against a small sample screen and against the demo
 * plant: opening screens, finding controls by object name, typing, clicking buttons and list rows,
 * passing screen parameters and answers, queued message-box answers, modal handlers, added users
 * and logins, and beep counts. A missing control or row must fail the test with text naming it,
 * and each such case is checked under EXPECT_NONFATAL_FAILURE with the helper's std::logic_error
 * caught. LeftBehind changes a wide set of seams and program-wide state, then checks that each one
 * is back at its default. It is used three ways: around a direct ResetScreenState call, before a
 * fixture's SetUp, and after its TearDown.
 */
#include "ScreenTest.h"

#include "Beep.h"
#include "CRegAPI.h"
#include "DemoPlant.h"
#include "FileDialog.h"
#include "FormServices.h"
#include "LabelDesignerLauncher.h"
#include "LoginSettings.h"
#include "MultiColumnList.h"
#include "Permissions.h"
#include "Platform.h"
#include "Printers.h"
#include "ProcessRunner.h"
#include "Session.h"
#include "User.h"
#include "frmUserLogin.h"

#include <gtest/gtest-spi.h>

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The right that the user tests grant and query. Two users name it, but it is still made as one
// row (see the count below).
const QString kRight = QStringLiteral("Can Update Grade Cases");

// A screen with one control of each kind the helpers act on.
class frmSample : public QWidget {
    Q_OBJECT
public:
    // Each control gets an object name because the helpers find controls by name inside the opened
    // screen. The parameters are read in the constructor, so anything an opener puts in entry 0
    // must be there before construction.
    frmSample() {
        auto* layout = new QVBoxLayout(this);
        txtName = new QLineEdit(this);
        txtName->setObjectName(QStringLiteral("txtName"));
        cmdOk = new QPushButton(QStringLiteral("&OK"), this);
        cmdOk->setObjectName(QStringLiteral("cmdOk"));
        fplRows = new MultiColumnList(this);
        fplRows->setObjectName(QStringLiteral("fplRows"));
        // Rows are tab-separated text with one field per column, so "B2F\t1" is Grade B2F with 1
        // copy. Column(fplRows, 0) later reads back B2F, C3L, X9.
        fplRows->SetColumns({QStringLiteral("Grade"), QStringLiteral("Copies")}, {2, 1});
        for (const char* row : {"B2F\t1", "C3L\t2", "X9\t3"})
            fplRows->AddRow(QString::fromLatin1(row));
        for (QWidget* control : {static_cast<QWidget*>(txtName), static_cast<QWidget*>(cmdOk),
                                 static_cast<QWidget*>(fplRows)})
            layout->addWidget(control);
        // Loads what its opener put into entry 0; OK answers with the box's text.
        ScreenParms parms;
        GetScreenParms(parms);
        txtName->setText(parms.Text1);
        // OK writes the box's current text into the default entry. The second test reads it back
        // through Answer().
        connect(cmdOk, &QPushButton::clicked, this, [this] {
            ScreenParms answer;
            answer.Result = kResultConfirmed;
            answer.Text1 = txtName->text();
            PutScreenParms(answer);
        });
    }
    // These fields are public so the tests can compare what Find returns against the real
    // pointers.
    QLineEdit* txtName;
    QPushButton* cmdOk;
    MultiColumnList* fplRows;
};

// An empty subclass, so the parameterised cases have their own fixture name to instantiate.
class ScreenFixture : public ScreenTest {};

TEST_P(ScreenFixture, FindsControlsAndActsOnThemAsTheOperatorDoes) {
    frmSample& screen = Open<frmSample>(QSize(300, 400));
    EXPECT_EQ(Opened<frmSample>(), &screen);
    EXPECT_TRUE(screen.isVisible());
    EXPECT_EQ(Find<QLineEdit>("txtName"), screen.txtName);
    // The two-argument Find searches inside a given widget. The one-argument form above searches
    // the screen last opened.
    EXPECT_EQ(Find<QPushButton>(&screen, "cmdOk"), screen.cmdOk);

    // Type enters text at the cursor and does not clear the box first. In the parameter test, "X"
    // typed after "B2F" gives "B2FX".
    Type("txtName", QStringLiteral("o'brien"));
    EXPECT_EQ(screen.txtName->text(), QStringLiteral("o'brien"));
    QSignalSpy clicked(screen.cmdOk, &QPushButton::clicked);
    Click("cmdOk");
    EXPECT_EQ(clicked.count(), 1);

    QSignalSpy rowClicked(screen.fplRows, &MultiColumnList::rowClicked);
    QSignalSpy rowDoubleClicked(screen.fplRows, &MultiColumnList::rowDoubleClicked);
    // Row indexes start at 0, so 2 is the last of the three rows. A click both selects the row and
    // emits rowClicked once.
    ClickRow(screen.fplRows, 2);
    EXPECT_EQ(screen.fplRows->SelectedIndex(), 2);
    EXPECT_EQ(rowClicked.count(), 1);
    DoubleClickRow(screen.fplRows, 1);
    EXPECT_EQ(screen.fplRows->SelectedIndex(), 1);
    EXPECT_EQ(rowDoubleClicked.count(), 1);
    EXPECT_EQ(Column(screen.fplRows, 0), QStringList({"B2F", "C3L", "X9"}));

    // A second screen replaces the first.
    const QPointer<frmSample> first = &screen;
    frmSample& second = Open<frmSample>();
    EXPECT_EQ(Opened<frmSample>(), &second);
    EXPECT_TRUE(first.isNull());
}

TEST_P(ScreenFixture, AScreenReadsItsParametersAndLeavesItsAnswer) {
    ScreenParms parms;
    parms.Text1 = QStringLiteral("B2F");
    // The parameters given to Open are what the constructor's GetScreenParms reads, so the box
    // starts with "B2F".
    frmSample& screen = Open<frmSample>(parms);
    EXPECT_EQ(screen.txtName->text(), QStringLiteral("B2F"));
    Type("txtName", QStringLiteral("X"));
    Click("cmdOk");
    EXPECT_EQ(Answer().Result, kResultConfirmed);
    EXPECT_EQ(Answer().Text1, QStringLiteral("B2FX"));
}

// Each helper reports a nonfatal failure and then throws. The catch keeps the throw inside the
// checked statement, so the failure text is matched instead of the test ending. The second
// argument only has to appear within that text.
TEST_P(ScreenFixture, AMissingControlOrRowFailsTheTestAndSaysWhich) {
    Open<frmSample>();
    EXPECT_NONFATAL_FAILURE(
        {
            try {
                Find<QLineEdit>("txtNone");
            } catch (const std::logic_error&) {
            }
        },
        "no QLineEdit named txtNone in frmSample");
    EXPECT_NONFATAL_FAILURE(
        {
            try {
                Click("txtName");  // a box is no button
            } catch (const std::logic_error&) {
            }
        },
        "no QAbstractButton named txtName");
    EXPECT_NONFATAL_FAILURE(
        {
            try {
                // The three rows are numbered 0 to 2, so 3 is one past the end. The message gives
                // the row count.
                ClickRow(Find<MultiColumnList>("fplRows"), 3);
            } catch (const std::logic_error&) {
            }
        },
        "no row 3 in fplRows (3 rows)");
}

TEST_P(ScreenFixture, MessageBoxesAreAnsweredFromTheQueueAndReadBack) {
    // Only one answer is queued, so it goes to the first box. The second box, with nothing queued,
    // gets Ok for OkCancel; YesNo gets Yes, as the last check of the seam tests shows. shown()
    // records both boxes in order.
    AnswerNext(MsgAnswer::No);
    EXPECT_EQ(MessageBox::Show(QStringLiteral("Delete?"), MsgButtons::YesNo, MsgIcon::Question),
              MsgAnswer::No);
    EXPECT_EQ(MessageBox::Show(QStringLiteral("Done"), MsgButtons::OkCancel), MsgAnswer::Ok);
    EXPECT_EQ(LastMessage().text, QStringLiteral("Done"));
    EXPECT_EQ(MessageBox::shown().size(), 2);
    EXPECT_NONFATAL_FAILURE(
        {
            MessageBox::clearShown();
            LastMessage();
        },
        "no message box was shown");
}

TEST_P(ScreenFixture, ModalScreensGoToTheHandler) {
    frmSample& screen = Open<frmSample>();
    QDialog dialog(&screen);
    QString seen;
    // The title is set after the handler is registered. The handler still sees it because it runs
    // inside Exec, not at registration.
    OnModal<QDialog>([&seen](QDialog& opened) {
        seen = opened.windowTitle();
        opened.accept();
    });
    dialog.setWindowTitle(QStringLiteral("Connection Settings"));
    // Exec hands the dialog to the handler instead of running a real event loop, and returns the
    // result the handler's accept() set.
    EXPECT_EQ(ModalRunner::Exec(dialog), QDialog::Accepted);
    EXPECT_EQ(seen, QStringLiteral("Connection Settings"));
}

TEST_P(ScreenFixture, AddedUsersHoldTheirRightsAndLogInIntoTheSession) {
    AddUser(QStringLiteral("holder"), {kRight});
    AddUser(QStringLiteral("second"), {kRight, QStringLiteral("Can Print")});
    AddUser(QStringLiteral("clerk"));
    AddUser(QStringLiteral("boss"), {}, QStringLiteral("Y"));
    // Each right named is made once, beside the two of run planning every database has.
    EXPECT_EQ(db->Scalar(QStringLiteral("SELECT COUNT(*) FROM rights")).toInt(), 4);

    // "boss" is given no rights, only the extra "Y" argument, yet is expected to hold kRight.
    for (const auto& [name, holds] :
         {std::pair{"holder", true}, std::pair{"clerk", false}, std::pair{"boss", true}}) {
        SCOPED_TRACE(name);
        // Each LogIn replaces the session's current user with the one named.
        User& user = LogIn(QString::fromLatin1(name));
        EXPECT_EQ(Session::instance().CurrentUser(), &user);
        EXPECT_EQ(user.UserName(), QString::fromLatin1(name));
        EXPECT_EQ(HasPermission(&user, kRight), holds);
    }
    // None of the logins above may have shown a message box.
    EXPECT_TRUE(MessageBox::shown().isEmpty());
    EXPECT_NONFATAL_FAILURE(LogIn(QStringLiteral("nobody")), "no application user nobody");
}

// The fixture resets the beep count before the body runs, so only these two beeps count.
TEST_P(ScreenFixture, BeepsCountFromTheStartOfTheTest) {
    Platform::Beep();
    Platform::Beep();
    EXPECT_EQ(Beeps(), 2);
}

INSTANTIATE_ON_BOTH_ENGINES(ScreenFixture);

// --- Every seam put back ----------------------------------------------------------------

// The real file dialog (a widget dialog, whatever the platform offers), closed as soon as it
// is up: what a cancelled dialog answers.
QString RealSaveDialogAnswer() {
    // Native dialogs are refused so the dialog is a QFileDialog widget that activeModalWidget can
    // find and close. The scope guard restores the attribute however the function returns.
    const bool nativeRefused = QCoreApplication::testAttribute(Qt::AA_DontUseNativeDialogs);
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs, true);
    const auto asBefore = qScopeGuard([nativeRefused] {
        QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs, nativeRefused);
    });
    // The timer is not single-shot. A 0 ms interval keeps firing on every turn of the dialog's
    // event loop until a QFileDialog is the active modal widget.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [] {
        if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget()))
            dialog->close();
    });
    closer.start(0);
    // With the file-name seam cleared, this runs the real dialog. Because it is closed without a
    // choice, the answer is an empty string.
    return FileDialog::GetSaveFileName(nullptr, QStringLiteral("Save"), QString(), QString());
}

// What a test leaves behind: every seam and every piece of program-wide state changed.
class LeftBehind {
public:
    // Each call moves one seam or piece of state away from its default. Several are done twice or
    // in a chosen order so that a partial reset would be caught.
    void Leave() {
        MessageBox::setTestMode(true);
        MessageBox::Show(QStringLiteral("left over"));
        MessageBox::setNextAnswer(MsgAnswer::No);
        ModalRunner::setTestHandler([this](QDialog& dialog) {
            m_modalHandled = true;
            dialog.reject();
        });
        FileDialog::setNextFileName(QStringLiteral("/labels/left over.btw"));
        // Test printers are cleared first so that Names() records the real printer list for the
        // comparison after the reset.
        Printers::clearTestPrinters();
        m_realPrinters = Printers::Names();
        Printers::setTestPrinters({QStringLiteral("Zebra")}, QStringLiteral("Zebra"));
        Platform::setTestToday(QDate(2004, 3, 5));
        Platform::setTestOsUserName(QStringLiteral("pack1-test"));
        Platform::Beep();
        ProcessRunner::StartAndWait(QStringLiteral("true"), {}, 10000);
        // Start returns a message only when the process fails to start. The process sleeps, so it
        // is still running when the reset comes, and RunningProcessId must then be 0.
        const auto notStarted =
            LabelDesignerLauncher::instance().Start(QStringLiteral("\"sleep\" 60"), {});
        ASSERT_FALSE(notStarted) << notStarted->toStdString();
        LabelDesignerLauncher::instance().setGraceMs(1);
        // Busy is entered twice, so the reset must bring a count of 2 down to 0 and remove the
        // override cursor, not just undo one level.
        BeginBusy();
        BeginBusy();
        SelectAllOnFocus(&m_box);
        ScreenParms parms;
        parms.Id1 = 7;
        // Entry 2 is used, not the default entry, so the reset must clear more than entry 0.
        PutScreenParms(parms, 2);
        Session::instance().StationCode = QStringLiteral("PACK1");
        Session::instance().ReplaceUser();
        SaveSettingText(QStringLiteral("LastUser"), QStringLiteral("alice"));
        // The settings write must have created the store file, or the check that the reset removed
        // it would prove nothing.
        ASSERT_TRUE(QFile::exists(CRegAPI::StoreFilePath()));
    }

    // Each as a freshly started program has it.
    void ExpectPutBack() const {
        EXPECT_TRUE(MessageBox::shown().isEmpty());
        QDialog dialog;
        // A queued reject lets the real exec() return Rejected. m_modalHandled staying false shows
        // the test handler is gone.
        QTimer::singleShot(0, &dialog, &QDialog::reject);
        EXPECT_EQ(ModalRunner::Exec(dialog), QDialog::Rejected);  // the real exec()
        EXPECT_FALSE(m_modalHandled);
        EXPECT_EQ(RealSaveDialogAnswer().toStdString(), "");
        EXPECT_EQ(Printers::Names(), m_realPrinters);
        EXPECT_EQ(Platform::Today(), QDate::currentDate());
        EXPECT_NE(Platform::RawOsUserName(), QStringLiteral("pack1-test"));
        // The Beep in Leave must be gone as well.
        EXPECT_EQ(Platform::beepCount(), 0);
        EXPECT_TRUE(ProcessRunner::started().isEmpty());
        EXPECT_EQ(LabelDesignerLauncher::instance().RunningProcessId(), 0);
        EXPECT_EQ(BusyCount(), 0);
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        EXPECT_EQ(RememberedFocusBox(), nullptr);
        ScreenParms parms;
        GetScreenParms(parms, 2);
        EXPECT_EQ(parms, ScreenParms());
        EXPECT_TRUE(Session::instance().StationCode.isEmpty());
        EXPECT_EQ(Session::instance().CurrentUser(), nullptr);
        EXPECT_FALSE(QFile::exists(CRegAPI::StoreFilePath()));
    }

private:
    bool m_modalHandled = false;
    QStringList m_realPrinters;
    QLineEdit m_box;  // the remembered focus box: alive, so only a reset forgets it
};

// The reset is called directly here; the two fixtures below rely on SetUp and TearDown to do it.
TEST(ResetScreenState, PutsEverySeamBack) {
    LeftBehind left;
    left.Leave();
    ResetScreenState();
    left.ExpectPutBack();
}

// The fixture of the next test puts back what the test before left, before the test body.
class AfterATestThatLeftEverySeamSet : public ScreenTest {
protected:
    // The seams are set before the base SetUp runs, so the base SetUp must put them back before
    // the test body starts.
    void SetUp() override {
        m_left.Leave();
        ScreenTest::SetUp();
    }
    LeftBehind m_left;
};

TEST_P(AfterATestThatLeftEverySeamSet, EverySeamIsBackToItsDefault) {
    m_left.ExpectPutBack();
    // Beeps counts from the start of the test, so the beep from Leave must not show.
    EXPECT_EQ(Beeps(), 0);
    // Message boxes are in test mode again, with no answer left queued.
    EXPECT_EQ(MessageBox::Show(QStringLiteral("Delete?"), MsgButtons::YesNo), MsgAnswer::Yes);
}

INSTANTIATE_ON_SQLITE(AfterATestThatLeftEverySeamSet);

// A test's own seam values are gone once its fixture is torn down.
class ATestThatLeavesEverySeamSet : public ScreenTest {
protected:
    // The base TearDown runs first. The check then sees state as the next test would find it.
    void TearDown() override {
        ScreenTest::TearDown();
        m_left.ExpectPutBack();
    }
    LeftBehind m_left;
};

TEST_P(ATestThatLeavesEverySeamSet, FindsThemPutBackWhenItEnds) {
    // The body only sets the seams; the check happens in TearDown.
    m_left.Leave();
}

INSTANTIATE_ON_SQLITE(ATestThatLeavesEverySeamSet);

// The demo plant's users, as the demo's logins show them.
class DemoPlantFixture : public DemoPlantScreenTest {};

TEST_P(DemoPlantFixture, HoldsTheDemoUsersAndRuns) {
    // Each LogIn replaces the previous user, and the rights are checked on the user just logged
    // in.
    EXPECT_TRUE(HasPermission(&LogIn(QStringLiteral("supervisor")), kRight));
    EXPECT_FALSE(HasPermission(&LogIn(QStringLiteral("operator")), kRight));
    EXPECT_GT(db->Scalar(QStringLiteral("SELECT COUNT(*) FROM productionrun")).toInt(), 0);
    EXPECT_TRUE(MessageBox::shown().isEmpty());
}

INSTANTIATE_ON_BOTH_ENGINES(DemoPlantFixture);

// The example of docs/testing.md: the demo logins connect to the embedded file only.
class DemoLogin : public DemoPlantScreenTest {};

TEST_P(DemoLogin, AnInactiveUserIsRefusedWithTheLogonMessage) {
    // The login screen reads these settings to connect, so they point it at this test's database.
    SaveSettingText(QStringLiteral("Server"), db->Server());
    SaveSettingText(QStringLiteral("Database"), db->Name());
    frmUserLogin& login = Open<frmUserLogin>();
    ASSERT_TRUE(Activate(&login));

    Type("txtUserName", QStringLiteral("former"));
    Type("txtPassword", QString::fromLatin1(DemoPlant::Password));
    // "former" is expected to be refused with a "Logon" box and one beep, and the login screen
    // stays open.
    Click("cmdLogin");

    EXPECT_EQ(LastMessage().title, QStringLiteral("Logon"));
    EXPECT_EQ(Beeps(), 1);
    EXPECT_TRUE(login.isVisible());
}

INSTANTIATE_ON_SQLITE(DemoLogin);

}  // namespace

#include "ScreenTestTest.moc"
