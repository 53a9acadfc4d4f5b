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

// Refuses a path where a file exists already (a database is never overwritten): throws
// RecordError.
void RefuseExisting(const QString& path);

// Creates the file with the schema and its first login, then lets fill add to it. The
// file must not exist; it is built under another name and moved into place at the end.
// Throws RecordError, and then leaves no file behind.
void Create(const QString& path, const QString& firstLogin, const QString& password,
            const Filler& fill = nullptr);

}  // namespace EmbeddedDatabase
