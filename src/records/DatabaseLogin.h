#pragma once

#include "ConnectOutcome.h"

#include <QSqlDatabase>
#include <QString>

// The login check of a connection that opens with a login. Server "(local)" is the
// embedded database: the login is checked against the Argon2id hash in the file's logins
// table. Any other server is PostgreSQL, which checks the login itself. A connection that
// opened is refused still when its database is of an older schema version that the login
// may not upgrade.
namespace Database::Login {

// Whether the server name selects the embedded database ("(local)", any letter case).
bool IsLocalServer(const QString& server);

// Opens the connection of that name (not open before) to the embedded database file
// named `database` (LocalDatabasePath), when the login and its password match the file's
// logins table. Never creates a file.
ConnectOutcome OpenEmbedded(const QString& connectionName, const QString& database,
                            const QString& userName, const QString& password);

// Opens the connection of that name (not open before) to a PostgreSQL server ("host",
// "host:port" or "[ipv6]:port"), which checks the login. Several servers separated by
// commas ("db1,db2:5433": a primary and its standbys) are tried in order, and the
// connection opens to the one that writes.
ConnectOutcome OpenServer(const QString& connectionName, const QString& server,
                          const QString& database, const QString& userName,
                          const QString& password);

// Opens a PostgreSQL connection (its host, port, database and user set) with the
// password, which reaches libpq through a password file in memory and never Qt's own
// settings; the options are the driver's connection options.
bool OpenServerConnection(QSqlDatabase db, const QString& password, const QString& options);

// A database of an older schema version is upgraded by the first login that may change
// its schema (Schema::MayChangeSchema); any other login is refused, told who can upgrade
// it. A database without the schema, or of a newer one, is left as it is. The database
// names are for the reason.
ConnectOutcome BringSchemaUpToDate(const QString& connectionName, const QString& server,
                                   const QString& database);

// The Argon2id hash (of the embedded file's logins table) that the login of that open
// connection was checked against when it opened; empty for a PostgreSQL connection (the
// server checked the password) and for a file opened without a login (OpenSqliteFile).
QString VerifiedLoginHash(const QString& connectionName);

// Forgets the hash of a connection that closes.
void ForgetVerifiedHash(const QString& connectionName);

}  // namespace Database::Login
