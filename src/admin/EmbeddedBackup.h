#pragma once

#include <QString>

// Backups of an embedded (SQLite) plant database, and putting one back.
//
// A backup is a consistent copy taken with SQLite's online backup while stations keep
// printing: one read transaction of the whole file, which in write-ahead-log mode holds up
// no station's writes. A copy counts as a backup only once it has passed SQLite's
// integrity_check and holds a Tolvane schema this program knows; it is built under a
// temporary name beside its target and never replaces a file.
//
// A restore puts a checked copy of a backup in place of a database that no station has
// open: the database file is locked exclusively first (which fails while any other
// connection has it open), then set aside beside it under the name
// "<file>.replaced-<yyyyMMdd-HHmmss>", and the copy moved into its place.
namespace EmbeddedBackup {

// A database copy that passed the checks.
struct CheckedCopy {
    QString path;
    int schemaVersion = 0;
    qint64 cases = 0;
    QString replacedKeptAs;  // a restore: where the replaced database was set aside (or empty)
};

// Copies the database file `databasePath` into the new file `backupPath`; throws
// RecordError (and leaves no file behind) when the database cannot be read, the copy fails
// its checks, or a file `backupPath` exists.
CheckedCopy Backup(const QString& databasePath, const QString& backupPath);

// Puts a copy of the backup `backupPath` at `databasePath`; throws RecordError (and changes
// nothing) when the backup fails its checks or the database is open elsewhere.
CheckedCopy Restore(const QString& backupPath, const QString& databasePath);

}  // namespace EmbeddedBackup
