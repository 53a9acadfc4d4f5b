/*
 * Runs statements on a connection and turns an engine's refusal into a RecordError. Execute adapts
 * the statement to the engine and runs it, and RequireEnded checks a finished read. On failure,
 * StatementError classifies the QSqlError with FaultOf, logs the context, native code, engine text
 * and the statement with PASSWORD literals blanked, and builds a plain message from FaultWords.
 * FaultOf picks the engine by the shape of the native code: five characters go to PostgresFault, a
 * number to SqliteFault, and anything else to a text match for a lost connection.
 * AdministrationError shares the logging and classification but keeps the engine's own text in its
 * message.
 */
#include "DatabaseStatements.h"

#include "DatabaseSqlite.h"
#include "Log.h"
#include "Schema.h"

#include <sqlite3.h>
#include <QRegularExpression>

namespace {

// Empty for None and Other, so StatementError ends the sentence with a period instead of words.
QString FaultWords(RecordFault fault) {
    switch (fault) {
        case RecordFault::ConnectionLost:
            return QStringLiteral("the connection to the database was lost");
        case RecordFault::DiskFull:
            return QStringLiteral("the database's disk is full");
        case RecordFault::ReadOnly:
        case RecordFault::ServerReadOnly:
            return QStringLiteral("the database cannot be written");
        case RecordFault::Busy:
            return QStringLiteral("the data was busy at another station; try again");
        case RecordFault::Conflict:
            return QStringLiteral("the change conflicts with data stored already");
        case RecordFault::NotPermitted:
            return QStringLiteral("this login may not do this");
        case RecordFault::TimedOut:
            return QStringLiteral("it took too long and was stopped");
        case RecordFault::None:
        case RecordFault::Other:
            break;
    }
    return {};
}

// A statement as the log may keep it: the text of a PASSWORD clause is blanked out.
QString ForLog(const QString& statement) {
    // Group 1 keeps "PASSWORD" and the spaces after it, and the quoted literal is replaced,
    // including an E or U& prefix and doubled quotes inside it: "ALTER ROLE x PASSWORD 'a''b'"
    // becomes "ALTER ROLE x PASSWORD '***'".
    static const QRegularExpression password(
        QStringLiteral("(\\bPASSWORD\\s+)[EeUu]?&?'(?:[^']|'')*'"),
        QRegularExpression::CaseInsensitiveOption);
    QString shown = statement;
    shown.replace(password, QStringLiteral("\\1'***'"));
    return shown;
}

void LogStatement(const QString& context, const QSqlError& error, const QString& statement) {
    Log::Write(QStringLiteral("Database"), QStringLiteral("%1 [%2]: %3 | statement: %4")
                                               .arg(context, error.nativeErrorCode(),
                                                    error.text().trimmed(), ForLog(statement)));
}

// Exact codes are tested before the classes that hold them. "57014" is not class 08 and does not
// start with "57P", so it reaches TimedOut. "23505" falls to class "23" and becomes Conflict,
// "40001" becomes Busy, and an unlisted code becomes Other.
RecordFault PostgresFault(const QString& sqlState) {
    const QString sqlClass = sqlState.left(2);
    if (sqlClass == QLatin1String("08") || sqlState.startsWith(QLatin1String("57P"))) {
        return RecordFault::ConnectionLost;
    }
    if (sqlState == QLatin1String("53100")) {
        return RecordFault::DiskFull;
    }
    if (sqlState == QLatin1String("25006")) {  // read_only_sql_transaction
        return RecordFault::ServerReadOnly;
    }
    if (sqlState == QLatin1String("42501")) {
        return RecordFault::NotPermitted;
    }
    if (sqlState == QLatin1String("57014")) {
        return RecordFault::TimedOut;
    }
    if (sqlClass == QLatin1String("23")) {
        return RecordFault::Conflict;
    }
    if (sqlClass == QLatin1String("40") || sqlClass == QLatin1String("55")) {
        return RecordFault::Busy;
    }
    return RecordFault::Other;
}

RecordFault SqliteFault(int resultCode, const QSqlError& error) {
    // An extended code keeps its primary code in the low byte: 2067 & 0xFF is 19,
    // SQLITE_CONSTRAINT, which becomes Conflict.
    switch (resultCode & 0xFF) {  // the primary of an extended code
        case SQLITE_FULL:
            return RecordFault::DiskFull;
        case SQLITE_READONLY:
        case SQLITE_PERM:
        case SQLITE_CANTOPEN:
            return RecordFault::ReadOnly;
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return RecordFault::Busy;
        case SQLITE_CONSTRAINT:
            return RecordFault::Conflict;
        case SQLITE_INTERRUPT:
            return RecordFault::TimedOut;
        case SQLITE_AUTH:
            return RecordFault::NotPermitted;
        default:
            break;
    }
    // SQLite reports a failed write of a full disk as an I/O error at times.
    return error.databaseText().contains(QStringLiteral("disk is full"), Qt::CaseInsensitive)
               ? RecordFault::DiskFull
               : RecordFault::Other;
}

}  // namespace

namespace Database::Statements {

// Forward-only, so rows are handed over as they are read (see RequireEnded). Values are bound in
// order to the "?" markers. If prepare fails, ok stays false and exec is skipped, so the thrown
// error is the prepare's. The statement that is logged is the adapted one.
QSqlQuery Execute(QSqlDatabase db, const QString& sql, const QVariantList& values,
                  const QString& context) {
    QSqlQuery query(db);
    query.setForwardOnly(true);
    const QString statement = Sqlite::AdaptSql(sql, Schema::EngineOf(db));
    bool ok = false;
    if (values.isEmpty()) {
        ok = query.exec(statement);
    } else {
        ok = query.prepare(statement);
        for (const QVariant& value : values) {
            query.addBindValue(value);
        }
        ok = ok && query.exec();
    }
    if (!ok) {
        throw StatementError(context, query.lastError(), statement);
    }
    return query;
}

// Reads and drops every remaining row, so that lastError reflects how the answer ended rather than
// a row the caller stopped at.
void RequireEnded(QSqlQuery& query, const QString& context) {
    while (query.next()) {
    }
    if (query.lastError().isValid()) {
        throw StatementError(context, query.lastError(), query.lastQuery());
    }
}

RecordFault FaultOf(const QSqlError& error) {
    if (!error.isValid()) {
        return RecordFault::None;
    }
    // "53100" has five characters and goes to PostgresFault. "19" parses as a number and goes to
    // SqliteFault. An empty code parses as neither and falls through to the text check below.
    const QString code = error.nativeErrorCode();
    // A PostgreSQL SQLSTATE has five characters, an SQLite result code at most four digits.
    if (code.size() == 5) {
        return PostgresFault(code);
    }
    bool numeric = false;
    const int sqliteCode = code.toInt(&numeric);
    if (numeric) {
        return SqliteFault(sqliteCode, error);
    }
    // libpq reports a connection that went away without a SQLSTATE.
    static const QRegularExpression lost(
        QStringLiteral("server closed the connection|no connection to the server|terminating "
                       "connection|could not (send|receive) data|connection to server|"
                       "connection not open|connection is bad"),
        QRegularExpression::CaseInsensitiveOption);
    // A ConnectionError counts as lost even when its text matches none of the phrases.
    if (error.type() == QSqlError::ConnectionError || lost.match(error.text()).hasMatch()) {
        return RecordFault::ConnectionLost;
    }
    return RecordFault::Other;
}

// The log line is written before any return, so a server that only reads is logged too. With
// context "Save Grade" and a Busy fault the message reads "Save Grade: The database could not
// carry out the request: the data was busy at another station; try again. The details are in the
// log."
RecordError StatementError(const QString& context, const QSqlError& error,
                           const QString& statement) {
    const RecordFault fault = FaultOf(error);
    LogStatement(context, error, statement);
    if (fault == RecordFault::ServerReadOnly) {
        return ServerReadOnlyError();
    }
    const QString words = FaultWords(fault);
    QString message = context + QStringLiteral(": The database could not carry out the request");
    message += words.isEmpty() ? QStringLiteral(".") : QStringLiteral(": ") + words + u'.';
    message += QStringLiteral(" The details are in the log.");
    return RecordError(message, fault);
}

RecordError ServerReadOnlyError() {
    return RecordError(
        QStringLiteral("The Database Server Only Reads Now: It Is No Longer The Plant's Writable "
                       "Server. Nothing Was Changed By This Action; Try It Again, And Tolvane "
                       "Connects To The Server That Writes."),
        RecordFault::ServerReadOnly);
}

// Uses the engine's own message, and falls back to the whole error text when the driver gave none.
// The fault kind is still derived with FaultOf.
RecordError AdministrationError(const QString& context, const QSqlError& error,
                                const QString& statement) {
    LogStatement(context, error, statement);
    const QString engine = error.databaseText().trimmed();
    return RecordError(
        context + QStringLiteral(": ") + (engine.isEmpty() ? error.text().trimmed() : engine),
        FaultOf(error));
}

}  // namespace Database::Statements
