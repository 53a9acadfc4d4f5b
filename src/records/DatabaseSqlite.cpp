#include "DatabaseSqlite.h"

#include "RecordError.h"
#include "SqliteCase.h"

#include <sqlite3.h>
#include <QRegularExpression>

#include <QSqlDriver>
#include <chrono>

namespace {

void FinalizeStatement(void* statement) {
    sqlite3_finalize(static_cast<sqlite3_stmt*>(statement));
}

// udfuserdefstring(table, id, separator): the record's user-defined strings in sequence
// order, joined by the separator, as dbo.udfuserdefstring on the plant server. The statement
// that reads the strings is prepared at the first call within a statement and kept with it as
// the auxiliary data of the table name, which is a constant in every query that calls the
// function, so a query over a hundred thousand rows prepares it once.
void UserDefString(sqlite3_context* context, int argc, sqlite3_value** argv) {
    if (argc != 3) {
        sqlite3_result_error(context, "udfuserdefstring takes three arguments", -1);
        return;
    }
    sqlite3* db = sqlite3_context_db_handle(context);
    auto* statement = static_cast<sqlite3_stmt*>(sqlite3_get_auxdata(context, 0));
    const bool kept = statement != nullptr;
    if (!kept) {
        const char* sql =
            "SELECT StringValue FROM userdefinedstring WHERE TableName = ?1 AND RecordId = ?2 "
            "ORDER BY Sequence, UserDefinedStringId";
        if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr) !=
            SQLITE_OK) {
            sqlite3_result_error(context, sqlite3_errmsg(db), -1);
            return;
        }
    }
    sqlite3_bind_value(statement, 1, argv[0]);
    sqlite3_bind_value(statement, 2, argv[1]);
    const unsigned char* separatorText = sqlite3_value_text(argv[2]);
    const QByteArray separator =
        separatorText ? QByteArray(reinterpret_cast<const char*>(separatorText)) : QByteArray();
    QByteArray result;
    bool first = true;
    int step = SQLITE_ROW;
    while ((step = sqlite3_step(statement)) == SQLITE_ROW) {
        if (!first) {
            result += separator;
        }
        first = false;
        const unsigned char* value = sqlite3_column_text(statement, 0);
        if (value) {
            result += reinterpret_cast<const char*>(value);
        }
    }
    if (step != SQLITE_DONE) {
        sqlite3_result_error(context, sqlite3_errmsg(db), -1);
    } else {
        sqlite3_result_text(context, result.constData(), static_cast<int>(result.size()),
                            SQLITE_TRANSIENT);
    }
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    // Last: SQLite may finalize it at once (a table name that is no constant).
    if (!kept) {
        sqlite3_set_auxdata(context, 0, statement, &FinalizeStatement);
    }
}

// How long a statement waits for another connection's lock before SQLite reports the file
// busy.
constexpr std::chrono::milliseconds kBusyLimit{10000};

// SQLite's own busy wait sleeps the longer the longer a connection has waited (up to 100 ms
// between tries), so a station that has waited a while loses each turn to one that has just
// begun: with several stations printing on one file a print could wait seconds. Here every
// waiter tries again after the same short sleep, so the write lock goes round. One
// connection waits on one thread at a time, so the start of its wait is the thread's.
int WaitWhileBusy(void*, int tries) {
    thread_local std::chrono::steady_clock::time_point waitingSince;
    const auto now = std::chrono::steady_clock::now();
    if (tries == 0) {
        waitingSince = now;
    }
    if (now - waitingSince >= kBusyLimit) {
        return 0;
    }
    sqlite3_sleep(1);
    return 1;
}

}  // namespace

namespace Database::Sqlite {

void RegisterFunctions(QSqlDatabase db) {
    sqlite3* handle = Handle(db);
    if (!handle) {
        throw RecordError(QStringLiteral("The Embedded Database Has No Native Handle"));
    }
    // Deterministic: within one statement the same arguments give the same strings, so SQLite
    // calls it once for arguments that are constants (the label queries name one grade).
    if (sqlite3_create_function_v2(handle, "udfuserdefstring", 3,
                                   SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, &UserDefString,
                                   nullptr, nullptr, nullptr) != SQLITE_OK) {
        throw RecordError(QStringLiteral("udfuserdefstring Could Not Be Registered"));
    }
    if (!SqliteCase::Register(handle)) {
        throw RecordError(QStringLiteral("The Letter Case Rules Could Not Be Registered"));
    }
    sqlite3_busy_handler(handle, &WaitWhileBusy, nullptr);
}

QString AdaptSql(const QString& sql, SqlEngine engine) {
    if (engine != SqlEngine::Sqlite) {
        return sql;
    }
    static const QRegularExpression dbo(QStringLiteral("\\bdbo\\s*\\.\\s*(?=udfuserdefstring\\b)"),
                                        QRegularExpression::CaseInsensitiveOption);
    QString adapted = sql;
    adapted.replace(dbo, QString());
    return adapted;
}

sqlite3* Handle(const QSqlDatabase& db) {
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0) {
        return nullptr;
    }
    return *static_cast<sqlite3* const*>(handle.data());
}

}  // namespace Database::Sqlite
