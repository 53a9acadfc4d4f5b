#include "Database.h"
#include "FaultScreenTest.h"
#include "MessageBox.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSqlQuery>

#include <memory>

namespace {

// The embedded database file on a disk that fills up, or made read-only, while the board
// is open: the station works on a copy of the demo plant in a folder of the test's own.
class FileFault : public FaultScreenTest {
protected:
    // The demo plant moved into `folder`, the station connected to it and its labels read
    // from it.
    QString MoveDatabaseTo(const QString& folder) {
        QSqlQuery(db->Admin()).exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        const QString file = QDir(folder).filePath(QStringLiteral("plant.db"));
        EXPECT_TRUE(QFile::copy(db->Name(), file));
        EXPECT_TRUE(Database::Connect(QString::fromLatin1(Database::LocalServer), file,
                                      db->AdminUser(), db->AdminPassword()));
        Session::instance().LabelDataSource = file;
        return file;
    }
};

// A disk that is full when the cases are created: the print says so and leaves none of
// them; once there is room again the same print creates and prints all of them.
TEST_P(FileFault, APrintOnAFullDiskLeavesNoCaseAndTheNextPrintWorks) {
    SmallDisk disk(16);
    if (!disk.Mounted())
        GTEST_SKIP() << "a small disk of its own needs root (mount -t tmpfs)";
    const QString file = MoveDatabaseTo(disk.Path());
    frmPrintMain& board = Board();
    OnPrintScreen(board, [&](frmPrintParms& screen) {
        disk.Fill();
        Print(screen, 300);
        ASSERT_EQ(MessageBox::shown().size(), 1);
        EXPECT_TRUE(LastMessage().text.contains("disk is full"))
            << LastMessage().text.toStdString();
        EXPECT_EQ(LastMessage().text,
                  "A Transaction Could Not Be Committed: The database could not carry out the "
                  "request: the database's disk is full. The details are in the log.");
        EXPECT_FALSE(LastMessage().text.contains("INSERT"));
        EXPECT_EQ(CasesPrinted(file), 0);
        EXPECT_TRUE(Pdfs().isEmpty());

        disk.Free();
        Print(screen, 300);
        EXPECT_EQ(MessageBox::shown().size(), 1) << LastMessage().text.toStdString();
    });
    EXPECT_EQ(CasesPrinted(file), 300);
    EXPECT_EQ(Pdfs().size(), 1);
    Database::Disconnect();
}

// The file and its folder made read-only while the station has the file open: the station
// keeps the access it opened the file with (as the system gives it), so the print
// completes and nothing is lost; the label program, which opens the file afresh, reads it
// from the read-only folder.
TEST_P(FileFault, APrintAfterTheFileWasMadeReadOnlyCompletes) {
    QTemporaryDir folder;
    const QString file = MoveDatabaseTo(folder.path());
    frmPrintMain& board = Board();
    OnPrintScreen(board, [&](frmPrintParms& screen) {
        QFile::setPermissions(file, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
        ReadOnlyFolder readOnly(folder.path());
        Print(screen, 20);
        EXPECT_TRUE(MessageBox::shown().isEmpty()) << LastMessage().text.toStdString();
        EXPECT_EQ(CasesPrinted(file), 20);
    });
    EXPECT_EQ(Pdfs().size(), 1);
    Database::Disconnect();
}

// A file that could not be written when the station connected (its folder mounted
// read-only while another program had it open): the station reads, but a print says the
// database cannot be written and creates nothing; once the file is writable again the next
// print works, without a new login.
TEST_P(FileFault, APrintOnAFileThatWasReadOnlyAtLoginWorksOnceItIsWritable) {
    QTemporaryDir folder;
    QSqlQuery(db->Admin()).exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    const QString file = QDir(folder.path()).filePath(QStringLiteral("plant.db"));
    ASSERT_TRUE(QFile::copy(db->Name(), file));
    {
        // Another program holding the file open keeps its shared-memory files in place.
        QSqlDatabase holder = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "holder");
        holder.setDatabaseName(file);
        ASSERT_TRUE(holder.open());
        ASSERT_TRUE(QSqlQuery(holder).exec(QStringLiteral("SELECT COUNT(*) FROM grade")));
        auto readOnly = std::make_unique<ReadOnlyFolder>(folder.path());
        QFile::setPermissions(file, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
        ASSERT_TRUE(Database::Connect(QString::fromLatin1(Database::LocalServer), file,
                                      db->AdminUser(), db->AdminPassword()));
        Session::instance().LabelDataSource = file;
        frmPrintMain& board = Board();
        OnPrintScreen(board, [&](frmPrintParms& screen) {
            Print(screen, 20);
            ASSERT_EQ(MessageBox::shown().size(), 1);
            EXPECT_TRUE(LastMessage().text.contains("cannot be written"))
                << LastMessage().text.toStdString();
            EXPECT_EQ(LastMessage().text,
                      "Database Error: The database could not carry out the request: the "
                      "database cannot be written. The details are in the log.");
            EXPECT_EQ(CasesPrinted(file), 0);

            readOnly.reset();
            QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
            Print(screen, 20);
            EXPECT_EQ(MessageBox::shown().size(), 1) << LastMessage().text.toStdString();
        });
        EXPECT_EQ(CasesPrinted(file), 20);
        EXPECT_EQ(Pdfs().size(), 1);
        Database::Disconnect();
        holder.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("holder"));
}

INSTANTIATE_ON_SQLITE(FileFault);

}  // namespace
