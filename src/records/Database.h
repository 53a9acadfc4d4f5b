#pragma once

#include "RecordError.h"
#include "Schema.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QVariantList>

// The one process-wide database connection of the record library.
//
// Server "(local)" opens the embedded SQLite database: Database is a file name (looked up
// in LocalDataFolder()) or an absolute path; the login is checked against the Argon2id
// hash in the file's logins table. Any other Server is a PostgreSQL host ("host" or
// "host:port"), which authenticates the user itself. A wrong password, a missing
// database or an unreachable server is simply a connection that does not open.
namespace Database {

// The name of the process-wide connection (QSqlDatabase::database(DefaultConnection)).
inline constexpr char DefaultConnection[] = "tolvane";

// The server name that selects the embedded database.
inline constexpr char LocalServer[] = "(local)";

// Connect also brings a database of an older schema version up to date when the login may
// change its schema (Schema::MayChangeSchema: an embedded file's login, the owner of a
// server's tables); it refuses any other login to such a database, with LastServerError
// telling who can upgrade it. Other connections (OpenConnection) leave the schema alone.
bool Connect(const QString& server, const QString& database, const QString& userName,
             const QString& password);
bool IsConnected();
void Disconnect();

// The same for a connection of another name (a second connection of a test, a thread).
bool OpenConnection(const QString& connectionName, const QString& server, const QString& database,
                    const QString& userName, const QString& password);
bool IsOpen(const QString& connectionName);
void CloseConnection(const QString& connectionName);

// Why the last Connect or OpenConnection of this thread to a PostgreSQL server did not open:
// the server's (or libpq's) own message, for an administrator; empty after one that
// opened, and for the embedded database (whose refusals all read alike), except that a
// database refused for its schema version (after the login was accepted) says so on
// either engine.
QString LastServerError();

// The Argon2id hash (of the embedded file's logins table) that the login of that open
// connection was checked against when it opened; empty for a PostgreSQL connection (the
// server checked the password) and for a file opened without a login (OpenSqliteFile).
// Whoever needs to know whether the login's password matches a stored hash compares the
// texts with it instead of hashing the password a second time.
QString VerifiedLoginHash(const QString& connectionName = QString::fromLatin1(DefaultConnection));

// The open connection of that name; throws RecordError when it is not open. A PostgreSQL
// connection whose server went away (a restart, a cut network) is opened again here, with
// the login it was opened with, before it is handed out; while the server cannot be
// reached, or while a transaction that began before is still open on it, it throws
// RecordError (RecordFault::ConnectionLost) and the next call tries again.
QSqlDatabase Connection(const QString& connectionName = QString::fromLatin1(DefaultConnection));

// Kept by Transaction: a connection is never opened again under an open transaction.
void TransactionOpened(const QString& connectionName);
void TransactionClosed(const QString& connectionName);

// $XDG_DATA_HOME/tolvane (default ~/.local/share/tolvane): where relative embedded
// database names are looked up.
QString LocalDataFolder();
// The file that an embedded database name stands for.
QString LocalDatabasePath(const QString& name);

// Opens an embedded database file without a login check (the label dispatcher opens its
// data source this way), with RegisterSqliteFunctions applied. The file must exist.
// Returns an invalid (not open) database when it cannot be opened.
QSqlDatabase OpenSqliteFile(const QString& path, const QString& connectionName);

// Runs one statement on the connection: as it stands without values, prepared with the
// values bound to its "?" markers otherwise. The statement is adapted to the engine
// (AdaptSql). When it fails it throws StatementError(context, ...): the operator reads a
// plain message, the statement and the engine's text go to the log.
QSqlQuery Execute(QSqlDatabase db, const QString& sql, const QVariantList& values = {},
                  const QString& context = QStringLiteral("Database Error"));

// The kind of failure of an engine's error (its SQLSTATE on PostgreSQL, its result code on
// SQLite, the driver's text for a connection that went away).
RecordFault FaultOf(const QSqlError& error);

// The error to throw for a statement the engine refused. The message is `context`, then
// "The database could not carry out the request", the kind of failure in words when it is
// known, and a pointer to the log; it never holds SQL or the engine's codes. The
// statement (passwords written into it blanked out) and the engine's whole text are
// written to the log (Log::Write) at once.
RecordError StatementError(const QString& context, const QSqlError& error,
                           const QString& statement);

// The same for a statement only an administrator's action runs (a schema migration, which
// tolvane-admin reports on its standard error and the login never shows): the message is
// `context`, then the engine's own message, which an administrator can act on.
RecordError AdministrationError(const QString& context, const QSqlError& error,
                                const QString& statement);

// Registers udfuserdefstring, and the letter case rules of the plant server (SqliteCase), on
// an open SQLite connection. Every SQLite connection of the program is opened with them.
void RegisterSqliteFunctions(QSqlDatabase db);

// A statement written for the plant server, adapted to the engine: on SQLite the "dbo."
// schema prefix before udfuserdefstring is removed (SQLite functions have no schema).
QString AdaptSql(const QString& sql, SqlEngine engine);

// Creates a new embedded database with the newest schema and its first login, all or
// nothing: the file appears only when everything is in it. Throws RecordError (file
// exists already, folder not writable, ...).
void CreateLocalDatabase(const QString& path, const QString& loginName, const QString& password);

// Adds a login to (or changes the password of) an open embedded database.
void SetLocalLogin(QSqlDatabase db, const QString& loginName, const QString& password);

}  // namespace Database

namespace Database {

// On a PostgreSQL database opened by a role that may create roles: creates the login
// role (or sets its password) and grants it the use of this database's tables, views,
// sequences and functions. The role may read but not change users, rights and their
// holders, except the stored password hash of users. The password goes to the server only.
void SetServerLogin(QSqlDatabase db, const QString& loginName, const QString& password);

}  // namespace Database
