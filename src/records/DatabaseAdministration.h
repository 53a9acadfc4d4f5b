#pragma once

#include <QSqlDatabase>
#include <QString>

// The statements only an administrator's action runs on a database: a new embedded file,
// and the logins of a file or of a server. Each throws RecordError.
namespace Database::Administration {

// Creates a new embedded database with the newest schema and its first login, all or
// nothing: the file appears only when everything is in it. Throws RecordError (file
// exists already, folder not writable, ...).
void CreateLocalDatabase(const QString& path, const QString& loginName, const QString& password);

// Adds a login to (or changes the password of) an open embedded database.
void SetLocalLogin(QSqlDatabase db, const QString& loginName, const QString& password);

// On a PostgreSQL database opened by a role that may create roles: creates the login
// role (or sets its password) and grants it the use of this database's tables, views,
// sequences and functions. The role may read but not change users, rights and their
// holders, except the stored password hash of users. The password goes to the server only.
void SetServerLogin(QSqlDatabase db, const QString& loginName, const QString& password);

}  // namespace Database::Administration
