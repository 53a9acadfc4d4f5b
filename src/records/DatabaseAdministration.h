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

// Whose login a server login is: a station's (an operator's, or sa's) or the label
// dispatcher's; AsItIs changes only the password of a login that exists.
enum class LoginKind { Station, Labels, AsItIs };

// On a PostgreSQL database opened by a role that may create roles: creates the login
// role (or sets its password) and makes it a member of the station role and of the roles
// of its user's rights, or of the labels role only (ServerRoles). The password goes to the
// server only.
void SetServerLogin(QSqlDatabase db, const QString& loginName, const QString& password,
                    LoginKind kind = LoginKind::Station);

}  // namespace Database::Administration
