#pragma once

#include "Schema.h"

#include <QSqlDatabase>
#include <QString>

struct sqlite3;

// What the embedded engine needs to answer the plant server's statements: the function
// udfuserdefstring and the server's letter case rules (SqliteCase) on every connection,
// and statements written for the server adapted to it.
namespace Database::Sqlite {

// Registers udfuserdefstring and the letter case rules on an open SQLite connection, and
// its wait for another connection's lock: a try every millisecond for up to 10 s, so waiting
// stations take the write lock in turn. Every SQLite connection of the program is opened
// with them. Throws RecordError.
void RegisterFunctions(QSqlDatabase db);

// A statement written for the plant server, adapted to the engine: on SQLite the "dbo."
// schema prefix before udfuserdefstring is removed (SQLite functions have no schema).
QString AdaptSql(const QString& sql, SqlEngine engine);

// The native handle of an open SQLite connection; null for any other.
sqlite3* Handle(const QSqlDatabase& db);

}  // namespace Database::Sqlite
