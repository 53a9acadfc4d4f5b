#pragma once

#include "ConnectOutcome.h"
#include "DatabaseAdministration.h"
#include "DatabaseLogin.h"
#include "DatabasePaths.h"
#include "DatabaseSqlite.h"
#include "DatabaseStatements.h"
#include "RecordError.h"
#include "Schema.h"

#include <QSqlDatabase>
#include <QString>

typedef struct pg_conn PGconn;

// The record library's connections by name, the process-wide one first: opened with a
// login (DatabaseLogin.h), handed out to every record, opened again when their server went
// away, closed. The other jobs each have a file of their own (DatabaseLogin.h,
// DatabaseStatements.h, DatabaseAdministration.h, DatabaseSqlite.h, DatabasePaths.h); the
// program reaches them all through the names of this namespace (Database::Execute, ...).
//
// Server "(local)" opens the embedded SQLite database: Database is a file name (looked up
// in LocalDataFolder()) or an absolute path. Any other Server is a PostgreSQL host ("host"
// or "host:port"). A wrong password, a missing database or an unreachable server is a
// connection that does not open: a ConnectOutcome that says why, never an error.
namespace Database {

// The name of the process-wide connection (QSqlDatabase::database(DefaultConnection)).
inline constexpr char DefaultConnection[] = "tolvane";

// The server name that selects the embedded database.
inline constexpr char LocalServer[] = "(local)";

// Connect also brings a database of an older schema version up to date when the login may
// change its schema (Schema::MayChangeSchema: an embedded file's login, the owner of a
// server's tables); it refuses any other login to such a database, its reason telling who
// can upgrade it. Other connections (OpenConnection) leave the schema alone.
[[nodiscard]] ConnectOutcome Connect(const QString& server, const QString& database,
                                     const QString& userName, const QString& password);
bool IsConnected();
void Disconnect();

// The same for a connection of another name (a second connection of a test, a thread).
[[nodiscard]] ConnectOutcome OpenConnection(const QString& connectionName, const QString& server,
                                            const QString& database, const QString& userName,
                                            const QString& password);
bool IsOpen(const QString& connectionName);
void CloseConnection(const QString& connectionName);

// The open connection of that name; throws RecordError when it is not open. A PostgreSQL
// connection whose server went away (a restart, a cut network) is opened again here, with
// the login it was opened with, before it is handed out; while the server cannot be
// reached, or while a transaction that began before is still open on it, it throws
// RecordError (RecordFault::ConnectionLost) and the next call tries again.
QSqlDatabase Connection(const QString& connectionName = QString::fromLatin1(DefaultConnection));

// Kept by Transaction: a connection is never opened again under an open transaction.
void TransactionOpened(const QString& connectionName);
void TransactionClosed(const QString& connectionName);

// Opens an embedded database file without a login check (the label dispatcher opens its
// data source this way), with the SQLite functions registered. Throws RecordError saying
// why when the file does not exist or cannot be opened; nothing of the connection is left.
QSqlDatabase OpenSqliteFile(const QString& path, const QString& connectionName);

// The libpq connection of an open PostgreSQL connection; null for any other.
PGconn* ServerHandle(const QSqlDatabase& db);

// The hash the login of that connection was checked against (Login::VerifiedLoginHash).
// Whoever needs to know whether the login's password matches a stored hash compares the
// texts with it instead of hashing the password a second time.
inline QString VerifiedLoginHash(
    const QString& connectionName = QString::fromLatin1(DefaultConnection)) {
    return Login::VerifiedLoginHash(connectionName);
}

using Administration::CreateLocalDatabase;
using Administration::SetLocalLogin;
using Administration::SetServerLogin;
using Paths::LocalDatabasePath;
using Paths::LocalDataFolder;
using Sqlite::AdaptSql;
using Statements::AdministrationError;
using Statements::Execute;
using Statements::FaultOf;
using Statements::RequireEnded;
using Statements::StatementError;

}  // namespace Database
