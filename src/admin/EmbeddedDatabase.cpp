/*
 * Builds a new embedded database file so that it shows up at its final path only when it is
 * complete. Create first refuses a path that exists. It then makes the schema and first login in a
 * FileUnderConstruction's temporary file and runs the optional filler in a transaction on that
 * same file. Only after that does it rename the file into place. Until MoveIntoPlace succeeds, the
 * guard's destructor removes the temporary file and its side files, so an exception anywhere on
 * the way leaves no file behind.
 */
#include "EmbeddedDatabase.h"

#include "Database.h"
#include "RecordError.h"

#include <QFile>
#include <QFileInfo>
#include <QUuid>

namespace EmbeddedDatabase {
namespace {

// The empty suffix stands for the database file itself; the others are the journal, write-ahead
// log and shared-memory files SQLite may keep beside it. Removal results are ignored, so files
// that were never made do no harm.
void RemoveFileSet(const QString& path) {
    for (const char* suffix : {"", "-journal", "-wal", "-shm"}) {
        QFile::remove(path + QLatin1String(suffix));
    }
}

}  // namespace

// The temporary name is the target plus ".new-" and a fresh UUID, so it lies beside the target and
// two creations of one target do not share a file.
FileUnderConstruction::FileUnderConstruction(const QString& target)
    : m_target(target),
      m_temporary(target + QStringLiteral(".new-") + QUuid::createUuid().toString(QUuid::Id128)) {}

// Runs during stack unwinding too, which is how a throw from Create or MoveIntoPlace leaves
// nothing behind.
FileUnderConstruction::~FileUnderConstruction() {
    if (!m_placed) {
        RemoveFileSet(m_temporary);
    }
}

void FileUnderConstruction::MoveIntoPlace() {
    // The file holds the logins' password hashes: only its owner reads it.
    if (!QFile::setPermissions(m_temporary, QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        throw RecordError(
            QStringLiteral("The file %1 could not be made private; nothing was changed.")
                .arg(m_target));
    }
    // QFile::rename never replaces an existing file: a database that appeared
    // meanwhile is kept, and this one is dropped.
    if (!QFile::rename(m_temporary, m_target)) {
        throw RecordError(QStringLiteral("The file %1 could not be written (it may have "
                                         "appeared meanwhile); nothing was changed.")
                              .arg(m_target));
    }
    // Set only after both steps above succeeded, so a throw from either still lets the destructor
    // remove the temporary file.
    m_placed = true;
}

QString ResolvePath(const QString& name) {
    return Database::LocalDatabasePath(name);
}

void RefuseExisting(const QString& path) {
    if (QFileInfo::exists(path)) {
        throw RecordError(
            QStringLiteral("The file %1 exists already; nothing was changed.").arg(path));
    }
}

void Create(const QString& path, const QString& firstLogin, const QString& password,
            const Filler& fill) {
    // Checked before anything is built; the rename in MoveIntoPlace refuses again if a file
    // appears in between.
    RefuseExisting(path);
    FileUnderConstruction file(path);
    Database::CreateLocalDatabase(file.Path(), firstLogin, password);
    if (fill) {
        AdminDatabase::Target target;
        target.file = file.Path();
        // The transaction opens the temporary file, not the target. It is committed before
        // MoveIntoPlace, so the file is whole when it gets its name. If fill throws, Commit is
        // skipped and the guard removes the file.
        AdminDatabase::Transaction transaction(target);
        fill(transaction.Db());
        transaction.Commit();
    }
    file.MoveIntoPlace();
}

}  // namespace EmbeddedDatabase
