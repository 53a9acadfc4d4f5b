#pragma once

#include "RecordError.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QVariantList>

// A statement run on a connection, and what becomes of one an engine refuses: the kind of
// failure (RecordFault), a message a person can act on, and a line in the log with the
// statement and the engine's own words.
namespace Database::Statements {

// Runs one statement on the connection: as it stands without values, prepared with the
// values bound to its "?" markers otherwise. The statement is adapted to the engine
// (AdaptSql). When it fails it throws StatementError(context, ...): the operator reads a
// plain message, the statement and the engine's text go to the log.
QSqlQuery Execute(QSqlDatabase db, const QString& sql, const QVariantList& values = {},
                  const QString& context = QStringLiteral("Database Error"));

// Reads what is left of a query's answer and throws StatementError(context, ...) when it
// did not end well. A forward-only query hands its rows over as they arrive (Qt's
// PostgreSQL driver), so next() returning false means either the last row or a connection
// cut in the middle of the answer: a caller that read rows calls this after its loop, so a
// cut answer is never taken for a short one.
void RequireEnded(QSqlQuery& query, const QString& context = QStringLiteral("Database Error"));

// The kind of failure of an engine's error (its SQLSTATE on PostgreSQL, its result code on
// SQLite, the driver's text for a connection that went away).
RecordFault FaultOf(const QSqlError& error);

// The error to throw for a statement the engine refused. The message is `context`, then
// "The database could not carry out the request", the kind of failure in words when it is
// known, and a pointer to the log; it never holds SQL or the engine's codes. The
// statement (passwords written into it blanked out) and the engine's whole text are
// written to the log (Log::Write) at once. A PostgreSQL server that only reads (a standby,
// or one its administrator made read-only) gives ServerReadOnlyError instead.
RecordError StatementError(const QString& context, const QSqlError& error,
                           const QString& statement);

// The operator's plain message for a server that only reads now: nothing was changed, and
// the next action connects to the server that writes (Database::Connection).
RecordError ServerReadOnlyError();

// The same for a statement only an administrator's action runs (a schema migration, which
// tolvane-admin reports on its standard error and the login never shows): the message is
// `context`, then the engine's own message, which an administrator can act on.
RecordError AdministrationError(const QString& context, const QSqlError& error,
                                const QString& statement);

}  // namespace Database::Statements
