#pragma once

#include <QSqlDatabase>
#include <QString>

#include <functional>

// The administration of embedded (SQLite) database files: creating one, adding logins,
// application users and rights. Every operation is all or nothing: a new file appears
// only complete, and a change to an existing file is one transaction.
namespace EmbeddedDatabase {

struct Outcome {
    bool ok = true;
    QString error;  // for a person, when !ok
};

// Fills a freshly made database (inside the creation's transaction); throws RecordError.
using Filler = std::function<void(QSqlDatabase)>;

// The file an argument names: an absolute path, or a name in the data folder.
QString ResolvePath(const QString& name);

// Creates the file with the schema and its first login, then lets fill add to it. The
// file must not exist; it is built under another name and moved into place at the end.
Outcome Create(const QString& path, const QString& firstLogin, const QString& password,
               const Filler& fill = nullptr);

Outcome AddLogin(const QString& path, const QString& login, const QString& password);
Outcome SetPassword(const QString& path, const QString& login, const QString& password);
Outcome AddUser(const QString& path, const QString& userName, bool administrator, bool active);
// Gives the user the right, creating the right's name when the database has none yet.
// Holding it already is no error.
Outcome Grant(const QString& path, const QString& userName, const QString& right);

}  // namespace EmbeddedDatabase
