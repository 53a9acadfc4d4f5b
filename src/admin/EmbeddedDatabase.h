#pragma once

#include "AdminDatabase.h"

#include <QSqlDatabase>
#include <QString>

#include <functional>

// Creating embedded (SQLite) database files: a new file appears only complete. The
// changes of an existing file are those of AdminDatabase.
namespace EmbeddedDatabase {

// Fills a freshly made database (inside the creation's transaction); throws RecordError.
using Filler = std::function<void(QSqlDatabase)>;

// The file an argument names: an absolute path, or a name in the data folder.
QString ResolvePath(const QString& name);

// A database file being built under a temporary name beside its target; removed (with its
// journal and log files) unless it was moved into place.
class FileUnderConstruction {
public:
    explicit FileUnderConstruction(const QString& target);
    ~FileUnderConstruction();
    FileUnderConstruction(const FileUnderConstruction&) = delete;
    FileUnderConstruction& operator=(const FileUnderConstruction&) = delete;

    QString Path() const { return m_temporary; }

    // Makes the file its owner's only and gives it the target's name, never replacing a
    // file of that name; throws RecordError (the temporary file is then removed).
    void MoveIntoPlace();

private:
    QString m_target;
    QString m_temporary;
    bool m_placed = false;
};

// Refuses a path where a file exists already (a database is never overwritten): throws
// RecordError.
void RefuseExisting(const QString& path);

// Creates the file with the schema and its first login, then lets fill add to it. The
// file must not exist; it is built under another name and moved into place at the end.
// Throws RecordError, and then leaves no file behind.
void Create(const QString& path, const QString& firstLogin, const QString& password,
            const Filler& fill = nullptr);

}  // namespace EmbeddedDatabase
