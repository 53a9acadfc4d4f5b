// tolvane-admin backup and restore of embedded databases: the real program on real files,
// a station's connection holding the database open where a test needs one.
#include "AdminProcess.h"

#include "Database.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>

#include <vector>

namespace {

// The --demo creation reads no password, and its sa login opens with tolvane-demo, as StationOpens
// uses.
class BackupCommand : public ::testing::Test {
protected:
    void SetUp() override {
        plant = home.Path("plant.db");
        const AdminHome::Result r = home.Run(QStringList{"create", "--demo", plant});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    }
    // Closes the station connection even when a test fails while it is open.
    void TearDown() override { Database::CloseConnection(kStation); }

    // The cases of a database file, counted on a connection of the test's own.
    static qint64 Cases(const QString& path) {
        // Stays -1 when the file cannot be read as a database with a container table.
        qint64 cases = -1;
        {
            QSqlDatabase db = Database::OpenSqliteFile(path, "backup-test-read");
            QSqlQuery query(db);
            if (query.exec("SELECT COUNT(*) FROM container") && query.next())
                cases = query.value(0).toLongLong();
        }
        Database::CloseConnection("backup-test-read");
        return cases;
    }

    // A station logged in to the file and working on it: its connection has it open.
    void StationOpens(const QString& path) const {
        ASSERT_TRUE(Database::OpenConnection(kStation, "(local)", path, "sa", "tolvane-demo"));
        // The query makes the connection actually read the file, so it holds the file open as a
        // working station would.
        Database::Execute(Database::Connection(kStation), "SELECT COUNT(*) FROM grade");
    }
    void AddCase(const QString& path, int number) const {
        StationOpens(path);
        // Adds one case with the given number under the lowest GradeId; closing the connection
        // afterwards means no station holds the file.
        Database::Execute(Database::Connection(kStation),
                          "INSERT INTO container (GradeId, ContainerNumber) SELECT MIN(GradeId), ? "
                          "FROM grade",
                          {number});
        Database::CloseConnection(kStation);
    }

    static constexpr char kStation[] = "backup-test-station";
    AdminHome home;
    QString plant;
};

TEST_F(BackupCommand, ABackupTakenWhileAStationWorksIsACheckedCopyThatIsNeverOverwritten) {
    // The backup must succeed even though this connection has the file open.
    StationOpens(plant);  // a station has the file open: a backup goes on regardless
    const QString backup = home.Path("plant-backup.db");
    const AdminHome::Result r = home.Run(QStringList{"backup", plant, backup});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.startsWith(
        QStringLiteral("Backed up %1 into %2: schema version ").arg(plant, backup)))
        << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("SQLite's integrity check found nothing wrong"));
    EXPECT_EQ(Cases(backup), Cases(plant));
    // Neither group nor others may read the copy.
    EXPECT_EQ(QFileInfo(backup).permissions() & (QFile::ReadOther | QFile::ReadGroup), 0)
        << "the copy holds the logins' hashes";
    EXPECT_TRUE(CanLogin(backup, "sa", "tolvane-demo"));
    // Nothing but the backup beside it.
    EXPECT_EQ(QDir(home.Path("")).entryList({"plant-backup.db*"}, QDir::Files),
              QStringList{"plant-backup.db"});

    // A second backup into the same file is refused and leaves the first as it is.
    Database::CloseConnection(kStation);
    // The plant now differs from the backup, so an overwrite by the second backup would change the
    // backup's bytes.
    AddCase(plant, 777001);
    const QByteArray first = FileBytes(backup);
    const AdminHome::Result again = home.Run(QStringList{"backup", plant, backup});
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_TRUE(again.err.contains("exists already; nothing was changed"))
        << again.err.toStdString();
    EXPECT_EQ(FileBytes(backup), first);
}

TEST_F(BackupCommand, RefusesWhatCannotBeBackedUpOrRestoredAndChangesNothing) {
    const QString notTolvane = home.Path("other.db");
    {
        // An empty file followed by one table gives a valid SQLite database without Tolvane's
        // tables.
        QFile empty(notTolvane);
        ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    }
    {
        QSqlDatabase db = Database::OpenSqliteFile(notTolvane, "backup-test-other");
        QSqlQuery(db).exec("CREATE TABLE t (x)");
    }
    Database::CloseConnection("backup-test-other");
    const QString damaged = home.Path("damaged.db");
    {
        QFile file(damaged);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        QByteArray bytes = FileBytes(plant);
        // Bytes 8192 to 12287 of a copy of the plant are overwritten, leaving the rest as it was.
        bytes.replace(8192, 4096, QByteArray(4096, '\x5a'));  // a page of the file overwritten
        file.write(bytes);
    }
    const QString kept = home.Path("kept.db");
    // kept is the target of the refused restores below; it must end up with no file beside it.
    ASSERT_TRUE(QFile::copy(plant, kept));
    const QByteArray plantBytes = FileBytes(plant);

    struct Case {
        const char* name;
        QStringList arguments;
        int exitCode;
        const char* message;
    };
    // The server cases end with 2, not 1: those commands refuse server databases, and the message
    // names the server tool to use instead.
    const std::vector<Case> cases = {
        {"no database",
         {"backup", home.Path("missing.db"), home.Path("b1.db")},
         1,
         "There is no database file"},
        {"not a Tolvane database",
         {"backup", notTolvane, home.Path("b2.db")},
         1,
         "is not a Tolvane database"},
        {"a server's database",
         {"backup", "--server", "db1", "--database", "plant", "--admin", "a", home.Path("b3.db")},
         2,
         "pg_dump -Fc"},
        {"a server's restore",
         {"restore", home.Path("x.db"), "--server", "db1", "--database", "plant", "--admin", "a"},
         2,
         "pg_restore"},
        {"empty backup name", {"backup", plant, ""}, 2, "must not be empty"},
        {"no folder for the backup",
         {"backup", plant, home.Path("unmounted/b4.db")},
         1,
         "unmounted does not exist; nothing was changed"},
        {"no folder for the restored database",
         {"restore", kept, home.Path("unmounted/restored.db")},
         1,
         "unmounted does not exist; nothing was changed"},
        {"no backup", {"restore", home.Path("missing.db"), kept}, 1, "There is no backup file"},
        {"a damaged backup", {"restore", damaged, kept}, 1, ""},
        {"a backup that is no Tolvane database",
         {"restore", notTolvane, kept},
         1,
         "is not a Tolvane database"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const AdminHome::Result r = home.Run(c.arguments);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.message))) << r.err.toStdString();
        EXPECT_FALSE(r.err.isEmpty());
    }
    // No backup file and no missing folder may have been created by the refused commands.
    for (const char* name : {"b1.db", "b2.db", "b3.db", "unmounted"})
        EXPECT_FALSE(QFileInfo::exists(home.Path(name))) << name;
    EXPECT_EQ(FileBytes(plant), plantBytes);
    EXPECT_EQ(QDir(home.Path("")).entryList({"kept.db*"}, QDir::Files), QStringList{"kept.db"});
}

TEST_F(BackupCommand, ARestoreReplacesADatabaseNoStationHasOpenAndKeepsTheReplacedOne) {
    const QString backup = home.Path("plant-backup.db");
    // The backup is taken before the change, so plant holds one case more than the backup.
    ASSERT_EQ(home.Run(QStringList{"backup", plant, backup}).exitCode, 0);
    const qint64 backedUp = Cases(backup);
    AddCase(plant, 777001);  // work done after the backup
    ASSERT_EQ(Cases(plant), backedUp + 1);

    // Refused while a station has the database open; nothing changes.
    StationOpens(plant);
    const AdminHome::Result refused = home.Run(QStringList{"restore", backup, plant});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(refused.err.contains("is open at a station or in another program"))
        << refused.err.toStdString();
    EXPECT_EQ(QDir(home.Path("")).entryList({"plant.db.replaced-*"}, QDir::Files), QStringList());
    // After the refused restore the station's connection still works on the file.
    Database::Execute(Database::Connection(kStation), "SELECT COUNT(*) FROM grade");
    Database::CloseConnection(kStation);
    EXPECT_EQ(Cases(plant), backedUp + 1);

    // Once the station has closed it, the backup takes its place and the old file stays.
    const AdminHome::Result r = home.Run(QStringList{"restore", backup, plant});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // The kept file's name begins with plant.db.replaced-, so it is found by pattern; exactly one
    // must exist.
    const QStringList keptFiles =
        QDir(home.Path("")).entryList({"plant.db.replaced-*"}, QDir::Files);
    ASSERT_EQ(keptFiles.size(), 1);
    const QString kept = home.Path(keptFiles.first());
    EXPECT_TRUE(r.out.startsWith(QStringLiteral("Restored %1 from %2: ").arg(plant, backup)))
        << r.out.toStdString();
    EXPECT_TRUE(
        r.out.contains(QStringLiteral("The database it replaced is kept as %1.").arg(kept)));
    // Nothing of the replaced file is left under the database's name.
    EXPECT_EQ(QDir(home.Path("")).entryList({"plant.db*"}, QDir::Files),
              (QStringList{"plant.db", keptFiles.first()}));
    // plant now has the backup's count and the kept file the count that included the added case.
    EXPECT_EQ(Cases(plant), backedUp);
    EXPECT_EQ(Cases(kept), backedUp + 1);
    EXPECT_TRUE(CanLogin(plant, "sa", "tolvane-demo"));
    // The restored database works as a station's, in write-ahead-log mode.
    StationOpens(plant);
    // The restored file must be in write-ahead-log mode, as the station connection reports it.
    QSqlQuery mode = Database::Execute(Database::Connection(kStation), "PRAGMA journal_mode");
    ASSERT_TRUE(mode.next());
    EXPECT_EQ(mode.value(0).toString(), "wal");

    // Into a name where no database is: it is simply put there.
    const QString fresh = home.Path("fresh.db");
    const AdminHome::Result into = home.Run(QStringList{"restore", backup, fresh});
    ASSERT_EQ(into.exitCode, 0) << into.err.toStdString();
    // With no database at the target there is nothing to keep, so the output names no kept file.
    EXPECT_FALSE(into.out.contains("kept as"));
    EXPECT_EQ(Cases(fresh), backedUp);
}

}  // namespace
