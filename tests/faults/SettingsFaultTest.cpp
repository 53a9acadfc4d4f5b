#include "CRegAPI.h"
#include "Database.h"
#include "DemoPlant.h"
#include "FaultSupport.h"
#include "LoginSettings.h"
#include "MessageBox.h"
#include "ScreenTest.h"
#include "frmSystemSettings.h"
#include "frmUserLogin.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>

#include <memory>

namespace {

QString SettingsFolder() {
    return QFileInfo(CRegAPI::StoreFilePath()).absolutePath();
}

// A settings file that cannot be saved: the operator is told once, what they typed is
// used for this run, and the login goes on.
class SettingsFault : public DemoPlantScreenTest {
protected:
    void TearDown() override {
        m_readOnly.reset();
        QFile::remove(SettingsFolder());  // the file that stood in for the folder
        DemoPlantScreenTest::TearDown();
    }

    enum class Unwritable { FolderIsAFile, ReadOnlyFolder };

    // Settings that cannot be written; the read-only folder still holds the connection
    // settings stored before.
    void MakeUnwritable(Unwritable how) {
        if (how == Unwritable::FolderIsAFile) {
            ASSERT_TRUE(QDir().mkpath(QFileInfo(SettingsFolder()).absolutePath()));
            QFile blocker(SettingsFolder());
            ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
            return;
        }
        ASSERT_TRUE(SaveSettingText(QStringLiteral("Server"), db->Server()));
        ASSERT_TRUE(SaveSettingText(QStringLiteral("Database"), db->Name()));
        ASSERT_TRUE(SaveSettingText(QStringLiteral("LastUser"), QStringLiteral("former")));
        m_readOnly = std::make_unique<ReadOnlyFolder>(SettingsFolder());
    }

    std::unique_ptr<ReadOnlyFolder> m_readOnly;
};

TEST_P(SettingsFault, TheOperatorIsToldOnceAndTheLoginUsesWhatWasTyped) {
    const QString told = QStringLiteral(
                             "The Settings Cannot Be Saved In %1.\r\nWhat You Typed Is Used Until "
                             "Tolvane Closes; Ask Your System Administrator To Make The File "
                             "Writable.")
                             .arg(CRegAPI::StoreFilePath());
    for (const Unwritable how : {Unwritable::FolderIsAFile, Unwritable::ReadOnlyFolder}) {
        SCOPED_TRACE(how == Unwritable::FolderIsAFile ? "folder is a file" : "read-only folder");
        MakeUnwritable(how);
        ASSERT_FALSE(HasFatalFailure());
        frmUserLogin& login = Open<frmUserLogin>();
        QSignalSpy loggedIn(&login, &frmUserLogin::LoginSucceeded);

        if (how == Unwritable::FolderIsAFile) {
            // Nothing stored: the operator types the connection settings.
            OnModal<frmSystemSettings>([this](frmSystemSettings& dialog) {
                Find<QLineEdit>(&dialog, "txtServer")->setText(db->Server());
                Find<QLineEdit>(&dialog, "txtDatabase")->setText(db->Name());
                Click(&dialog, "cmdOk");
            });
            Click("cmdChange");
            ASSERT_EQ(MessageBox::shown().size(), 1);
            EXPECT_EQ(LastMessage().title, "Settings Not Saved");
            EXPECT_TRUE(LastMessage().text.contains(CRegAPI::StoreFilePath()));
            EXPECT_EQ(LastMessage().text, told);
            EXPECT_EQ(Find<QLineEdit>("txtServer")->text(), db->Server());
            EXPECT_EQ(Find<QLineEdit>("txtDatabase")->text(), db->Name());
        }
        Find<QLineEdit>("txtUserName")->clear();
        Type("txtUserName", QStringLiteral("operator"));
        Type("txtPassword", QString::fromLatin1(DemoPlant::Password));
        Click("cmdLogin");

        EXPECT_EQ(loggedIn.count(), 1) << LastMessage().text.toStdString();
        ASSERT_EQ(MessageBox::shown().size(), 1);  // told once, at the first save that failed
        EXPECT_EQ(LastMessage().title, "Settings Not Saved");
        EXPECT_EQ(LastMessage().text, told);
        EXPECT_EQ(ReadSettingText(QStringLiteral("LastUser")), "operator");  // for this run

        m_readOnly.reset();
        QFile::remove(SettingsFolder());
        ResetScreenState();  // a new run of the program
        MessageBox::setTestMode(true);
        Database::Disconnect();
        ASSERT_TRUE(db->ConnectAsAdmin());
    }
}

// What the operator typed is kept for this run exactly as the box gives it after trimming,
// whatever it holds; once the file can be written again a save stores it there.
TEST_P(SettingsFault, AnyTypedTextIsKeptForThisRunAndStoredOnceTheFileIsWritable) {
    const QString hostile[] = {
        QStringLiteral("O'Brien \"plant\"; DROP TABLE users; --"),
        QStringLiteral("100% [ok] = #1 : x"),
        QString(3000, u'w'),
        QString::fromLatin1("caf\xe9 \xff\xfe"),
        QStringLiteral("\u00fcn\u00efc\u00f6d\u00e9 \u65e5\u672c"),
        QStringLiteral("007"),
    };
    MakeUnwritable(Unwritable::FolderIsAFile);
    for (const QString& text : hostile) {
        EXPECT_FALSE(SaveSettingText(QStringLiteral("Database"), QStringLiteral("  ") + text));
        EXPECT_EQ(ReadSettingText(QStringLiteral("Database")), text);
    }
    QFile::remove(SettingsFolder());
    for (const QString& text : hostile) {
        EXPECT_TRUE(SaveSettingText(QStringLiteral("Database"), text));
        EXPECT_EQ(ReadSettingText(QStringLiteral("Database")), text);
    }
    EXPECT_TRUE(MessageBox::shown().isEmpty());  // the screens tell, not the store
}

INSTANTIATE_ON_SQLITE(SettingsFault);

}  // namespace
