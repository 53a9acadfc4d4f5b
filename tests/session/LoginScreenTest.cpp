/*
 * Drives the login screen and the connection settings dialog as real widgets, over a settings file
 * in the test's private config home, with no database connection ever opened. Each test sets the
 * session's command line first, because the screen reads plant mode and the station from it when
 * it opens. Tests press keys and buttons through QTest, then check captions, frames, focus and tab
 * order, and what the boxes show. They also check what the settings dialog writes back to the
 * store and to screen-parameter entry 0. SystemSettings reuses the fixture to test the dialog
 * alone.
 */
#include "CRegAPI.h"
#include "FormServices.h"
#include "LoginSettings.h"
#include "MessageBox.h"
#include "ModalRunner.h"
#include "Platform.h"
#include "ScreenTest.h"
#include "Session.h"
#include "Version.h"
#include "frmSystemSettings.h"
#include "frmUserLogin.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

namespace {

// Writes through the same helper the program uses, so the store's type rule applies: the cancel
// test expects "2008" to read back as the number 2008.
void Store(const QString& name, const QString& text) {
    SaveSettingText(name, text);
}

SettingValue Stored(const QString& name) {
    return OpenSettingsStore().GetSetting(kRegAppName, kRegSection, name);
}

// The login screen over a real settings file in the test's private config home (the
// connection is never opened).
class LoginScreen : public ScreenTest {
protected:
    // A fixed operating-system user name, so a command line without -STATION gives the station
    // "packer".
    void Arrange() override { Platform::setTestOsUserName(QStringLiteral("packer")); }

    // The command line goes into the session before the screen is built, because the screen parses
    // it at start-up. Activation is needed for the focus and selection checks.
    void Open(const QString& commandLine) {
        Session::instance().CommandLine = commandLine;
        m_login = &ScreenTest::Open<frmUserLogin>();
        ASSERT_TRUE(Activate(m_login));
    }

    QLineEdit* Box(const char* name) { return Find<QLineEdit>(m_login, name); }
    QPushButton* Button(const char* name) { return Find<QPushButton>(m_login, name); }

    // "2008" is numeric text, so the database name is stored as a number while the box must still
    // show the text.
    void StorePlantSettings() {
        Store(QStringLiteral("Server"), QStringLiteral("plant-db"));
        Store(QStringLiteral("Database"), QStringLiteral("2008"));
        Store(QStringLiteral("LastUser"), QStringLiteral("O'Brien"));
        Store(QStringLiteral("Shift"), QStringLiteral("2"));
    }

    // Points at the screen of the latest Open call.
    frmUserLogin* m_login = nullptr;
};

// A distinct window colour is given to the menu palette alone, so the read-only boxes are shown to
// take their base colour from it. The scope guard puts the original palette back, so later tests
// are not affected.
TEST_P(LoginScreen, ControlsAndCaptions) {
    // A theme whose menus differ from its windows shows which colour the boxes take.
    const QPalette menus = QApplication::palette("QMenu");
    QPalette themed = menus;
    themed.setColor(QPalette::Window, QColor(0xd4, 0xd0, 0xc8));
    QApplication::setPalette(themed, "QMenu");
    const auto restore = qScopeGuard([&menus] { QApplication::setPalette(menus, "QMenu"); });
    Open(QString());
    EXPECT_EQ(m_login->windowTitle(), QStringLiteral("User Login"));
    const struct {
        const char* name;
        const char* caption;
    } labels[] = {{"Label3", "Server:"},   {"Label4", "Database:"}, {"Label1", "User Name:"},
                  {"Label2", "Password:"}, {"lblShift", "Shift:"},  {"lblTitle", "Cratemark"}};
    for (const auto& l : labels)
        EXPECT_EQ(Find<QLabel>(m_login, l.name)->text(), QString::fromUtf8(l.caption));
    EXPECT_EQ(Button("cmdChange")->text(), QStringLiteral("&Change..."));
    EXPECT_EQ(Button("cmdLogin")->text(), QStringLiteral("Login"));
    EXPECT_EQ(Button("cmdCancel")->text(), QStringLiteral("Close"));
    EXPECT_TRUE(Button("cmdLogin")->isDefault());
    EXPECT_EQ(Find<QGroupBox>(m_login, "Frame1")->title(), QStringLiteral("Connection"));
    EXPECT_EQ(Find<QGroupBox>(m_login, "Frame2")->title(), QStringLiteral("User"));
    // Frame3 has no title to check and is only looked up here; its contents are checked below.
    Find<QGroupBox>(m_login, "Frame3");
    // Which frame holds which control.
    const struct {
        const char* frame;
        QStringList controls;
    } frames[] = {
        {"Frame1", {"Label3", "txtServer", "Label4", "txtDatabase", "cmdChange"}},
        {"Frame2",
         {"Label1", "txtUserName", "Label2", "txtPassword", "lblShift", "txtShift", "cmdLogin"}},
        {"Frame3", {"imgLogo", "lblTitle", "lblVersion"}},
    };
    // Only named direct children are compared, sorted on both sides, so the order of creation does
    // not matter and unnamed helper widgets are ignored.
    for (const auto& f : frames) {
        QStringList held;
        for (const QWidget* child : Find<QGroupBox>(m_login, f.frame)
                                        ->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (!child->objectName().isEmpty())
                held.append(child->objectName());
        }
        held.sort();
        QStringList expected = f.controls;
        expected.sort();
        EXPECT_EQ(held, expected) << f.frame;
    }
    // Close sits on the window itself, outside every frame.
    EXPECT_EQ(Button("cmdCancel")->parentWidget(), m_login);

    // Both connection boxes are read-only, are skipped by Tab and show the menu palette's window
    // colour set above.
    for (const char* name : {"txtServer", "txtDatabase"}) {
        EXPECT_TRUE(Box(name)->isReadOnly()) << name;
        EXPECT_FALSE(Box(name)->focusPolicy() & Qt::TabFocus) << name;
        EXPECT_EQ(Box(name)->palette().color(QPalette::Base), QColor(0xd4, 0xd0, 0xc8)) << name;
    }
    EXPECT_EQ(Box("txtShift")->maxLength(), 1);
    Box("txtPassword")->setText(QStringLiteral("s3cret"));
    EXPECT_EQ(Box("txtPassword")->displayText(), QStringLiteral("******"));
    EXPECT_EQ(Find<QLabel>(m_login, "lblVersion")->text(), QStringLiteral("Version %1.%2.%3")
                                                               .arg(TolvaneVersion::Major)
                                                               .arg(TolvaneVersion::Minor)
                                                               .arg(TolvaneVersion::Revision));
}

// "-STATION: Pack2" gives an empty station, because the blank ends the value. A stored shift shows
// only with -PLANT, which is also what enables the shift box and its label.
TEST_P(LoginScreen, StartUpFillsTheBoxesFromTheStoreAndTheCommandLine) {
    StorePlantSettings();
    const struct {
        const char* commandLine;
        bool plant;
        const char* station;
        const char* shift;
    } cases[] = {
        {"-station:Pack2 -PLANT", true, "Pack2", "2"},
        {"", false, "packer", ""},  // no shift shown without -PLANT, although one is stored
        {"-STATION: Pack2", false, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.commandLine);
        Open(QString::fromUtf8(c.commandLine));
        EXPECT_EQ(Session::instance().PlantMode, c.plant);
        EXPECT_EQ(Session::instance().StationCode, QString::fromUtf8(c.station));
        EXPECT_EQ(Box("txtServer")->text(), QStringLiteral("plant-db"));
        EXPECT_EQ(Box("txtDatabase")->text(), QStringLiteral("2008"));  // stored as a number
        EXPECT_EQ(Box("txtShift")->text(), QString::fromUtf8(c.shift));
        EXPECT_EQ(Box("txtShift")->isEnabled(), c.plant);
        EXPECT_EQ(Find<QLabel>(m_login, "lblShift")->isEnabled(), c.plant);
        EXPECT_TRUE(Box("txtPassword")->text().isEmpty());
        // The user name box has the focus: its text is selected.
        EXPECT_TRUE(Box("txtUserName")->hasFocus());
        EXPECT_EQ(Box("txtUserName")->selectedText(), QStringLiteral("O'Brien"));
        EXPECT_TRUE(MessageBox::shown().isEmpty());  // start-up never shows a message
    }
}

// Only the user name box has the focus at start, and a focused empty box is padded with six
// blanks, so it alone reads six blanks.
TEST_P(LoginScreen, AnEmptyStoreGivesEmptyBoxes) {
    Open(QStringLiteral("-PLANT"));
    EXPECT_TRUE(Box("txtServer")->text().isEmpty());
    EXPECT_TRUE(Box("txtDatabase")->text().isEmpty());
    EXPECT_TRUE(Box("txtShift")->text().isEmpty());
    EXPECT_EQ(Box("txtUserName")->text(), QString(6, u' '));  // select-all-on-focus padding
}

// The loop starts from the focused widget and presses Tab one time fewer than the list is long
// (six times for the -PLANT row). The read-only connection boxes never take the focus. Without
// -PLANT the disabled shift box is skipped, and the cycle ends back at the user name.
TEST_P(LoginScreen, TabOrder) {
    const struct {
        const char* commandLine;
        QStringList order;
    } cases[] = {
        {"-PLANT",
         {"txtUserName", "txtPassword", "txtShift", "cmdLogin", "cmdCancel", "cmdChange",
          "txtUserName"}},
        {"", {"txtUserName", "txtPassword", "cmdLogin", "cmdCancel", "cmdChange", "txtUserName"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.commandLine);
        Open(QString::fromUtf8(c.commandLine));
        QStringList seen{QApplication::focusWidget()->objectName()};
        for (int i = 1; i < c.order.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            seen.append(QApplication::focusWidget()->objectName());
        }
        EXPECT_EQ(seen, c.order);
    }
}

// Return in any of the three boxes clicks the default Login button, for 3 clicks in all. Escape
// and the Close button each raise CloseRequested without clicking Login.
TEST_P(LoginScreen, EnterPressesLoginAndEscapePressesClose) {
    Open(QStringLiteral("-PLANT"));
    QSignalSpy login(Button("cmdLogin"), &QPushButton::clicked);
    QSignalSpy close(m_login, &frmUserLogin::CloseRequested);
    for (const char* name : {"txtUserName", "txtPassword", "txtShift"}) {
        Box(name)->setFocus();
        QTest::keyClick(Box(name), Qt::Key_Return);
    }
    EXPECT_EQ(login.size(), 3);
    EXPECT_EQ(close.size(), 0);
    QTest::keyClick(Box("txtPassword"), Qt::Key_Escape);
    EXPECT_EQ(close.size(), 1);
    Button("cmdCancel")->click();
    EXPECT_EQ(close.size(), 2);
    EXPECT_EQ(login.size(), 3);
}

// Focus arrives with the Tab reason, which pads the box to one blank; the first digit then
// replaces that blank. Letters and punctuation are dropped, so "a-.;3" leaves "3". A second digit
// is refused by the one-character limit, and Backspace empties the box.
TEST_P(LoginScreen, ShiftBoxTakesOneDigit) {
    Open(QStringLiteral("-PLANT"));
    QLineEdit* shift = Box("txtShift");
    QTest::keyClick(shift, Qt::Key_Tab);  // focus arrives the way an operator moves
    shift->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(shift->text(), QStringLiteral(" "));  // padded to its one character
    QTest::keyClicks(shift, QStringLiteral("a-.;3"));
    EXPECT_EQ(shift->text(), QStringLiteral("3"));
    QTest::keyClicks(shift, QStringLiteral("4"));  // at most one character
    EXPECT_EQ(shift->text(), QStringLiteral("3"));
    QTest::keyClick(shift, Qt::Key_Backspace);
    EXPECT_EQ(shift->text(), QString());
}

// The operator's typed name and shift must give way to the store. The shift is stored as 3 while
// the screen is open, so seeing 3 afterwards shows that the boxes were read from the store again.
// The server text "  new-host:5433  " is stored and shown trimmed.
TEST_P(LoginScreen, ChangeConfirmedReloadsEveryBox) {
    StorePlantSettings();
    Open(QStringLiteral("-PLANT"));
    Box("txtUserName")->setText(QStringLiteral("typed by the operator"));
    Box("txtShift")->setText(QStringLiteral("7"));
    Store(QStringLiteral("Shift"), QStringLiteral("3"));
    // The dialog's handler is given before the click that opens it; the checks after the click see
    // the state once the dialog has gone.
    OnModal<frmSystemSettings>([](frmSystemSettings& dialog) {
        EXPECT_EQ(Find<QLineEdit>(&dialog, "txtServer")->text(), QStringLiteral("plant-db"));
        EXPECT_EQ(Find<QLineEdit>(&dialog, "txtDatabase")->text(), QStringLiteral("2008"));
        Find<QLineEdit>(&dialog, "txtServer")->setText(QStringLiteral("  new-host:5433  "));
        Find<QLineEdit>(&dialog, "txtDatabase")->setText(QStringLiteral("tolvane_plant"));
        Find<QPushButton>(&dialog, "cmdOk")->click();
    });
    Button("cmdChange")->click();

    EXPECT_EQ(Stored(QStringLiteral("Server")), SettingValue(QStringLiteral("new-host:5433")));
    EXPECT_EQ(Box("txtServer")->text(), QStringLiteral("new-host:5433"));
    EXPECT_EQ(Box("txtDatabase")->text(), QStringLiteral("tolvane_plant"));
    EXPECT_EQ(Box("txtUserName")->text(), QStringLiteral("O'Brien"));
    EXPECT_EQ(Box("txtShift")->text(), QStringLiteral("3"));
}

// Cancel and Escape leave kResultCancelled in entry 0, while closing the window leaves 0. In none
// of these cases is the store or the typed user name touched.
TEST_P(LoginScreen, ChangeCancelledOrClosedReloadsNothing) {
    const struct {
        const char* name;
        std::function<void(frmSystemSettings&)> leave;
        std::int16_t result;  // what entry 0 holds afterwards
    } cases[] = {
        {"Cancel", [](frmSystemSettings& d) { Find<QPushButton>(&d, "cmdCancel")->click(); },
         kResultCancelled},
        {"Escape",
         [](frmSystemSettings& d) {
             QTest::keyClick(Find<QLineEdit>(&d, "txtDatabase"), Qt::Key_Escape);
         },
         kResultCancelled},
        {"window closed", [](frmSystemSettings& d) { d.close(); }, 0},
    };
    StorePlantSettings();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Open(QStringLiteral("-PLANT"));
        Box("txtUserName")->setText(QStringLiteral("typed"));
        // An earlier confirmation still in entry 0 must not count for this opening.
        ScreenParms earlier;
        // Entry 0 is set to confirmed before each opening, so only the dialog's own result can
        // decide whether the screen reloads.
        earlier.Result = kResultConfirmed;
        PutScreenParms(earlier);
        OnModal<frmSystemSettings>([&](frmSystemSettings& dialog) {
            Find<QLineEdit>(&dialog, "txtServer")->setText(QStringLiteral("other"));
            Find<QLineEdit>(&dialog, "txtDatabase")->setText(QStringLiteral("other"));
            c.leave(dialog);
        });
        Button("cmdChange")->click();
        EXPECT_EQ(Stored(QStringLiteral("Server")), SettingValue(QStringLiteral("plant-db")));
        // The database name "2008" reads back as the number 2008.
        EXPECT_EQ(Stored(QStringLiteral("Database")), SettingValue(2008));
        EXPECT_EQ(Box("txtUserName")->text(), QStringLiteral("typed"));
        ScreenParms parms;
        GetScreenParms(parms);
        EXPECT_EQ(parms.Result, c.result);
    }
}

// No connection is opened here, so the SQLite instance alone is enough.
INSTANTIATE_ON_SQLITE(LoginScreen);

// Reuses the fixture for its operating-system user name and its private settings file.
class SystemSettings : public LoginScreen {};

TEST_P(SystemSettings, LayoutAndTabOrder) {
    frmSystemSettings dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Connection Settings"));
    EXPECT_EQ(Find<QLabel>(&dialog, "Label1")->text(), QStringLiteral("Server:"));
    EXPECT_EQ(Find<QLabel>(&dialog, "Label2")->text(), QStringLiteral("Database:"));
    EXPECT_EQ(Find<QPushButton>(&dialog, "cmdOk")->text(), QStringLiteral("OK"));
    EXPECT_EQ(Find<QPushButton>(&dialog, "cmdCancel")->text(), QStringLiteral("Cancel"));
    EXPECT_TRUE(Find<QPushButton>(&dialog, "cmdOk")->isDefault());
    EXPECT_TRUE(Find<QGroupBox>(&dialog, "Frame1")->title().isEmpty());
    dialog.show();
    ASSERT_TRUE(Activate(&dialog));
    QStringList seen{QApplication::focusWidget()->objectName()};
    // Four Tab presses go through both boxes and both buttons and come back to the server box.
    for (int i = 0; i < 4; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        seen.append(QApplication::focusWidget()->objectName());
    }
    EXPECT_EQ(seen, QStringList({"txtServer", "txtDatabase", "cmdOk", "cmdCancel", "txtServer"}));
}

// The store folder is removed before each case, so every value read back comes from that case
// alone. The empty row keeps the six blanks that the focus put in each box, which trim to empty
// text. "2008" is kept as a number, but "1e3" and "007" stay text because they would not read back
// the same. Quotes, percent signs and backslashes are stored as typed.
TEST_P(SystemSettings, OkStoresTheTrimmedBoxesWithTheTypeRule) {
    const struct {
        const char* name;
        QString server;  // empty: keep the padding that the focus put in
        QString database;
        SettingValue storedServer;
        SettingValue storedDatabase;
    } cases[] = {
        {"blanks of select-all-on-focus", QString(), QString(), QString(), QString()},
        {"surrounding blanks", QStringLiteral("  plant-db  "), QStringLiteral(" tolvane "),
         QStringLiteral("plant-db"), QStringLiteral("tolvane")},
        {"numeric database", QStringLiteral("10.1.2.3"), QStringLiteral("2008"),
         QStringLiteral("10.1.2.3"), 2008},
        {"a name that would not read back as a number", QStringLiteral("1e3"),
         QStringLiteral("007"), QStringLiteral("1e3"), QStringLiteral("007")},
        {"hostile text", QStringLiteral("db'; DROP TABLE x; --"), QStringLiteral("%_\"\\"),
         QStringLiteral("db'; DROP TABLE x; --"), QStringLiteral("%_\"\\")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(QFileInfo(CRegAPI::StoreFilePath()).absolutePath()).removeRecursively();
        frmSystemSettings dialog;
        dialog.show();
        ASSERT_TRUE(Activate(&dialog));
        auto* server = Find<QLineEdit>(&dialog, "txtServer");
        auto* database = Find<QLineEdit>(&dialog, "txtDatabase");
        ASSERT_TRUE(server->hasFocus());  // the first box has the focus when it opens
        // Moving to the database box the way Tab does pads it too, as the server box was padded
        // when the dialog opened.
        database->setFocus(Qt::TabFocusReason);
        EXPECT_EQ(server->text(), QString(6, u' '));
        if (!c.server.isEmpty())
            server->setText(c.server);
        if (!c.database.isEmpty())
            database->setText(c.database);
        // A Return in the last box confirms the dialog: it is accepted, it hides, and entry 0
        // reads confirmed.
        QTest::keyClick(database, Qt::Key_Return);  // Enter presses OK
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        const CRegAPI store = OpenSettingsStore();
        const QString key = store.BuildKeyPath(kRegAppName, kRegSection);
        EXPECT_EQ(store.QueryValue(key, QStringLiteral("Server")), c.storedServer);
        EXPECT_EQ(store.QueryValue(key, QStringLiteral("Database")), c.storedDatabase);
        ScreenParms parms;
        GetScreenParms(parms);
        EXPECT_EQ(parms.Result, kResultConfirmed);
    }
}

INSTANTIATE_ON_SQLITE(SystemSettings);

}  // namespace
