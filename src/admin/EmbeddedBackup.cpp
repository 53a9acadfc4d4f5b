#include "EmbeddedBackup.h"

#include "Database.h"
#include "EmbeddedDatabase.h"
#include "RecordError.h"
#include "Schema.h"

#include <sqlite3.h>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>

#include <optional>

namespace EmbeddedBackup {
namespace {

const QString kCheckConnection = QStringLiteral("tolvane-admin-backup-check");

// A connection of SQLite's own C interface, closed with its scope.
class SqliteFile {
public:
    SqliteFile(const QString& path, int flags) {
        const QByteArray name = QFile::encodeName(path);
        if (sqlite3_open_v2(name.constData(), &m_db, flags, nullptr) != SQLITE_OK) {
            const QString why =
                m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QStringLiteral("out of memory");
            sqlite3_close(m_db);
            m_db = nullptr;
            throw RecordError(QStringLiteral("The file %1 cannot be opened: %2").arg(path, why));
        }
    }
    ~SqliteFile() { sqlite3_close(m_db); }
    SqliteFile(const SqliteFile&) = delete;
    SqliteFile& operator=(const SqliteFile&) = delete;

    sqlite3* Handle() const { return m_db; }
    QString LastError() const { return QString::fromUtf8(sqlite3_errmsg(m_db)); }

    // Runs one statement; returns its first column of its first row (empty without one),
    // or nothing when it failed.
    std::optional<QString> Exec(const char* sql) const {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(m_db, sql, -1, &statement, nullptr) != SQLITE_OK) {
            return std::nullopt;
        }
        QString first;
        int step = sqlite3_step(statement);
        if (step == SQLITE_ROW) {
            first =
                QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
            while (step == SQLITE_ROW) {
                step = sqlite3_step(statement);
            }
        }
        sqlite3_finalize(statement);
        if (step != SQLITE_DONE) {
            return std::nullopt;
        }
        return first;
    }

private:
    sqlite3* m_db = nullptr;
};

// Copies the database `from` into the new file `to` with SQLite's online backup: all pages
// in one step, so the copy is the one moment of a single read transaction (copied in
// pieces, a station's write between two of them would start the copy over). The copy
// keeps the write-ahead log mode of a Tolvane database.
void CopyDatabase(const QString& from, const QString& to) {
    const SqliteFile source(from, SQLITE_OPEN_READONLY);
    const SqliteFile copy(to, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    sqlite3_backup* backup = sqlite3_backup_init(copy.Handle(), "main", source.Handle(), "main");
    if (!backup) {
        throw RecordError(
            QStringLiteral("The copy of %1 could not begin: %2").arg(from, copy.LastError()));
    }
    int step = SQLITE_OK;
    for (int attempt = 0; attempt < 200; ++attempt) {  // a file being recovered: 10 s at most
        step = sqlite3_backup_step(backup, -1);
        if (step != SQLITE_BUSY && step != SQLITE_LOCKED) {
            break;
        }
        sqlite3_sleep(50);
    }
    sqlite3_backup_finish(backup);
    if (step != SQLITE_DONE) {
        throw RecordError(QStringLiteral("The database %1 could not be copied: %2")
                              .arg(from, QString::fromUtf8(sqlite3_errstr(step))));
    }
    if (copy.Exec("PRAGMA journal_mode = WAL") != QStringLiteral("wal")) {
        throw RecordError(
            QStringLiteral("The copy of %1 could not be written: %2").arg(from, copy.LastError()));
    }
}

// Checks a copy: SQLite finds nothing wrong in it, and it holds a Tolvane schema this
// program can open. Throws RecordError saying what is wrong.
CheckedCopy Check(const QString& path, const QString& shownAs) {
    CheckedCopy checked;
    checked.path = path;
    {
        QSqlDatabase db = Database::OpenSqliteFile(path, kCheckConnection);
        try {
            QSqlQuery integrity =
                Database::Execute(db, QStringLiteral("PRAGMA integrity_check"), {},
                                  QStringLiteral("The integrity check of %1 failed").arg(shownAs));
            const QString verdict = integrity.next() ? integrity.value(0).toString() : QString();
            if (verdict != QLatin1String("ok")) {
                throw RecordError(QStringLiteral("%1 is damaged (SQLite's integrity check says: "
                                                 "%2); nothing was changed.")
                                      .arg(shownAs, verdict));
            }
            integrity = QSqlQuery();
            checked.schemaVersion = Schema::CurrentVersion(db);
            if (checked.schemaVersion == 0) {
                throw RecordError(
                    QStringLiteral("%1 is not a Tolvane database; nothing was changed.")
                        .arg(shownAs));
            }
            if (checked.schemaVersion > Schema::LatestVersion()) {
                throw RecordError(QStringLiteral("%1 is at schema version %2, newer than this "
                                                 "Tolvane (%3); nothing was changed.")
                                      .arg(shownAs)
                                      .arg(checked.schemaVersion)
                                      .arg(Schema::LatestVersion()));
            }
            QSqlQuery cases =
                Database::Execute(db, QStringLiteral("SELECT COUNT(*) FROM container"));
            checked.cases = cases.next() ? cases.value(0).toLongLong() : 0;
        } catch (const RecordError&) {
            db = QSqlDatabase();
            Database::CloseConnection(kCheckConnection);
            throw;
        }
    }
    Database::CloseConnection(kCheckConnection);
    return checked;
}

// The database file locked for this process alone, for as long as it exists: no other
// connection may open it meanwhile. Refused (RecordError) while any other connection has
// it open: in write-ahead-log mode every open connection holds a shared lock on the file,
// and leaving that mode needs the only one.
class ExclusiveHold {
public:
    explicit ExclusiveHold(const QString& path) : m_file(path, SQLITE_OPEN_READWRITE) {
        sqlite3_busy_timeout(m_file.Handle(), 0);
        if (m_file.Exec("PRAGMA locking_mode = EXCLUSIVE") != QStringLiteral("exclusive") ||
            m_file.Exec("PRAGMA journal_mode = DELETE") != QStringLiteral("delete") ||
            !m_file.Exec("BEGIN EXCLUSIVE")) {
            throw RecordError(QStringLiteral("The database %1 is open at a station or in another "
                                             "program; close every Tolvane that uses it, then "
                                             "restore again. Nothing was changed.")
                                  .arg(path));
        }
    }
    ~ExclusiveHold() { m_file.Exec("ROLLBACK"); }
    ExclusiveHold(const ExclusiveHold&) = delete;
    ExclusiveHold& operator=(const ExclusiveHold&) = delete;

private:
    SqliteFile m_file;
};

// A name beside the database for the file a restore replaces, not taken yet.
QString KeptName(const QString& databasePath) {
    const QString stem = databasePath + QStringLiteral(".replaced-") +
                         QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString name = stem;
    for (int n = 2; QFileInfo::exists(name); ++n) {
        name = stem + QStringLiteral("-%1").arg(n);
    }
    return name;
}

void RefuseMissing(const QString& path, const QString& what) {
    if (!QFileInfo(path).isFile()) {
        throw RecordError(
            QStringLiteral("There is no %1 %2; nothing was changed.").arg(what, path));
    }
}

// The copy is built beside the file it becomes: without a folder there to write into, SQLite
// would only say it cannot open the temporary file.
void RefuseUnwritableFolder(const QString& path) {
    const QFileInfo folder(QFileInfo(path).absolutePath());
    if (!folder.isDir()) {
        throw RecordError(QStringLiteral("The folder %1 does not exist; nothing was changed.")
                              .arg(folder.filePath()));
    }
    if (!folder.isWritable()) {
        throw RecordError(
            QStringLiteral("The folder %1 may not be written by this user; nothing was changed.")
                .arg(folder.filePath()));
    }
}

}  // namespace

CheckedCopy Backup(const QString& databasePath, const QString& backupPath) {
    RefuseMissing(databasePath, QStringLiteral("database file"));
    EmbeddedDatabase::RefuseExisting(backupPath);
    RefuseUnwritableFolder(backupPath);
    EmbeddedDatabase::FileUnderConstruction copy(backupPath);
    CopyDatabase(databasePath, copy.Path());
    CheckedCopy checked = Check(copy.Path(), QStringLiteral("The copy of %1").arg(databasePath));
    copy.MoveIntoPlace();
    checked.path = backupPath;
    return checked;
}

CheckedCopy Restore(const QString& backupPath, const QString& databasePath) {
    RefuseMissing(backupPath, QStringLiteral("backup file"));
    RefuseUnwritableFolder(databasePath);
    EmbeddedDatabase::FileUnderConstruction copy(databasePath);
    CopyDatabase(backupPath, copy.Path());
    CheckedCopy checked = Check(copy.Path(), QStringLiteral("The backup %1").arg(backupPath));
    checked.path = databasePath;
    if (!QFileInfo::exists(databasePath)) {
        copy.MoveIntoPlace();
        return checked;
    }
    const ExclusiveHold hold(databasePath);
    const QString kept = KeptName(databasePath);
    if (!QFile::rename(databasePath, kept)) {
        throw RecordError(QStringLiteral("The database %1 could not be set aside as %2; nothing "
                                         "was changed.")
                              .arg(databasePath, kept));
    }
    // What SQLite kept beside the replaced file under its name (its shared-memory index)
    // would be taken for the restored file's.
    for (const char* suffix : {"-wal", "-shm", "-journal"}) {
        QFile::remove(databasePath + QLatin1String(suffix));
    }
    try {
        copy.MoveIntoPlace();
    } catch (const RecordError&) {
        QFile::rename(kept, databasePath);
        throw;
    }
    checked.replacedKeptAs = kept;
    return checked;
}

}  // namespace EmbeddedBackup
