#include "LabelData.h"

#include "Criteria.h"
#include "Database.h"
#include "QuillonError.h"
#include "RecordError.h"
#include "ShownText.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <sqlite3.h>

#include <algorithm>

namespace {

QuillonError BadSource(const QString& message) {
    return QuillonError(QuillonExit::BadDataSource, message);
}

QuillonError BadQuery(const QString& message) {
    return QuillonError(QuillonExit::BadQuery, message);
}

// The first line of a driver's message, which is the part a person needs.
QString FirstLine(const QString& text) {
    return text.section(u'\n', 0, 0).trimmed();
}

// Runs one statement that sets the connection up; throws BadSource with `what` if it fails.
void SetUp(QSqlDatabase db, const QString& statement, const QString& what) {
    QSqlQuery query(db);
    if (!query.exec(statement)) {
        throw BadSource(QStringLiteral("%1: %2").arg(what, FirstLine(query.lastError().text())));
    }
}

void OpenSqlite(const QString& path, const QString& connectionName) {
    QSqlDatabase db;
    try {
        db = Database::OpenSqliteFile(path, connectionName);
    } catch (const RecordError& error) {
        // The record library's message names the file and says why.
        throw BadSource(ShownText(error.message(), 400));
    }
    // This connection only reads: SQLite itself refuses every write from here on.
    SetUp(db, QStringLiteral("PRAGMA query_only = ON"),
          QStringLiteral("Cannot open database file \"%1\" for reading only")
              .arg(ShownText(path, 200)));
    // A file that is no database at all only shows itself on the first read.
    SetUp(db, QStringLiteral("SELECT count(*) FROM sqlite_master"),
          QStringLiteral("\"%1\" is not a database file").arg(ShownText(path, 200)));
}

void OpenPostgres(const QString& service, const QString& connectionName) {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connectionName);
    db.setConnectOptions(QStringLiteral("service=") + service);
    if (!db.open()) {
        throw BadSource(QStringLiteral("Data source \"%1\" is no database file in %2 and no "
                                       "PostgreSQL service that answers: %3")
                            .arg(ShownText(service, 80), Database::LocalDataFolder(),
                                 FirstLine(db.lastError().text())));
    }
    SetUp(db, QStringLiteral("SET SESSION CHARACTERISTICS AS TRANSACTION READ ONLY"),
          QStringLiteral("Cannot make the connection to \"%1\" read-only").arg(service));
}

// The time the database has spent on a query, against its time-out.
class QueryClock {
public:
    explicit QueryClock(int timeoutMs) : m_timeoutNs(qint64(timeoutMs) * 1000000) {}
    void Start() { m_timer.start(); }
    void Stop() {
        m_spentNs += m_timer.nsecsElapsed();
        m_timer.invalidate();
    }
    bool Expired() const { return RemainingMs() <= 0; }
    qint64 RemainingMs() const {
        const qint64 running = m_timer.isValid() ? m_timer.nsecsElapsed() : 0;
        return (m_timeoutNs - m_spentNs - running) / 1000000;
    }

private:
    qint64 m_timeoutNs;
    qint64 m_spentNs = 0;
    QElapsedTimer m_timer;
};

// Interrupts an SQLite statement once its clock has run out, for as long as it lives.
class SqliteWatch {
public:
    SqliteWatch(const QSqlDatabase& db, const QueryClock& clock) {
        const QVariant handle = db.isValid() ? db.driver()->handle() : QVariant();
        if (handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0) {
            m_db = *static_cast<sqlite3* const*>(handle.constData());
        }
        if (m_db) {
            sqlite3_progress_handler(m_db, 1000, &SqliteWatch::Check,
                                     const_cast<QueryClock*>(&clock));
        }
    }
    ~SqliteWatch() {
        if (m_db) {
            sqlite3_progress_handler(m_db, 0, nullptr, nullptr);
        }
    }
    SqliteWatch(const SqliteWatch&) = delete;
    SqliteWatch& operator=(const SqliteWatch&) = delete;

private:
    static int Check(void* clock) {
        return static_cast<const QueryClock*>(clock)->Expired() ? 1 : 0;
    }

    sqlite3* m_db = nullptr;
};

// Rows a PostgreSQL cursor hands over at a time.
constexpr int kRowsPerFetch = 1000;

// A read-only transaction for as long as it lives, ended without a trace (a cursor lives only
// inside one).
class ReadTransaction {
public:
    explicit ReadTransaction(const QSqlDatabase& db) : m_db(db) {
        SetUp(m_db, QStringLiteral("BEGIN READ ONLY"), QStringLiteral("Cannot start reading"));
    }
    ~ReadTransaction() { QSqlQuery(m_db).exec(QStringLiteral("ROLLBACK")); }
    ReadTransaction(const ReadTransaction&) = delete;
    ReadTransaction& operator=(const ReadTransaction&) = delete;

private:
    QSqlDatabase m_db;
};

}  // namespace

DataSourceLocation ResolveDataSource(const QString& name) {
    const QString trimmed = name.trimmed();
    if (QDir::isAbsolutePath(trimmed)) {
        const QFileInfo file(trimmed);
        if (!file.exists()) {
            throw BadSource(QStringLiteral("Database file \"%1\" does not exist.")
                                .arg(ShownText(trimmed, 200)));
        }
        if (!file.isFile()) {
            throw BadSource(
                QStringLiteral("\"%1\" is not a database file.").arg(ShownText(trimmed, 200)));
        }
        return {DataSourceLocation::Kind::SqliteFile, trimmed};
    }
    if (trimmed.contains(u'/')) {
        throw BadSource(
            QStringLiteral("Data source \"%1\" is neither an absolute path nor a plain name.")
                .arg(ShownText(trimmed, 200)));
    }
    const QString local = QDir(Database::LocalDataFolder()).filePath(trimmed);
    if (QFileInfo(local).isFile()) {
        return {DataSourceLocation::Kind::SqliteFile, local};
    }
    // A service name goes into the connection options: nothing but these characters, so
    // it cannot carry another option with it.
    static const QRegularExpression serviceName(QStringLiteral("^[A-Za-z0-9_.-]{1,63}$"));
    if (!serviceName.match(trimmed).hasMatch()) {
        throw BadSource(
            QStringLiteral(
                "Data source \"%1\" is no database file in %2 and no valid service name.")
                .arg(ShownText(trimmed, 80), Database::LocalDataFolder()));
    }
    return {DataSourceLocation::Kind::PostgresService, trimmed};
}

LabelData::LabelData(const DataSourceLocation& location)
    : m_connection(QStringLiteral("quillon-label-data")), m_kind(location.kind) {
    if (location.kind == DataSourceLocation::Kind::SqliteFile) {
        OpenSqlite(location.target, m_connection.name());
    } else {
        OpenPostgres(location.target, m_connection.name());
    }
}

LabelData::~LabelData() = default;

LabelData::Connection::~Connection() {
    {
        QSqlDatabase db = QSqlDatabase::database(m_name, false);
        if (db.isValid()) {
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(m_name);
}

QueryLimits QueryLimitsFromEnvironment() {
    QueryLimits limits;
    bool ok = false;
    const int seconds = qEnvironmentVariableIntValue("QUILLON_QUERY_TIMEOUT", &ok);
    if (ok && seconds >= 1 && seconds <= 86400) {
        limits.timeoutMs = seconds * 1000;
    }
    return limits;
}

void LabelData::Run(const QString& query, const QueryLimits& limits,
                    const std::function<void(const QStringList& columns)>& onColumns,
                    const std::function<void(const QVariantList& row)>& onRow) {
    static const QRegularExpression selectStart(QStringLiteral("^\\s*(select|with)\\b"),
                                                QRegularExpression::CaseInsensitiveOption);
    if (!selectStart.match(query).hasMatch()) {
        throw BadQuery(QStringLiteral("The query is not a select statement."));
    }
    try {
        CheckQueryText(query);
    } catch (const RecordError& error) {
        throw BadQuery(QStringLiteral("The query is refused: %1")
                           .arg(ShownText(FirstLine(error.message()), 200)));
    }
    const bool sqlite = m_kind == DataSourceLocation::Kind::SqliteFile;
    const QString text =
        Database::AdaptSql(query, sqlite ? SqlEngine::Sqlite : SqlEngine::Postgres);
    QSqlDatabase db = QSqlDatabase::database(m_connection.name(), false);
    const QString seconds = QString::number(limits.timeoutMs / 1000.0, 'g', 6);
    const QString tooLong =
        QStringLiteral("The query did not finish within %1 seconds and was stopped.").arg(seconds);

    // The time the database works on the query: SQLite asks its progress handler every
    // thousand steps of its program, PostgreSQL stops each statement at what is left of it.
    QueryClock clock(limits.timeoutMs);
    const SqliteWatch watch(sqlite ? db : QSqlDatabase(), clock);
    const auto failed = [&](const QSqlQuery& sql, const QString& what) {
        const QSqlError error = sql.lastError();
        if (clock.Expired() || error.nativeErrorCode() == QStringLiteral("57014")) {
            return BadQuery(tooLong);
        }
        return BadQuery(
            QStringLiteral("%1: %2").arg(what, ShownText(FirstLine(error.text()), 200)));
    };
    qsizetype rows = 0;
    QVariantList row;
    // Hands over the rows of a query already run; false when it had none.
    const auto handRows = [&](QSqlQuery& sql) {
        const int columns = sql.record().count();
        bool any = false;
        while (true) {
            clock.Start();
            const bool next = sql.next();
            clock.Stop();
            if (!next) {
                return any;
            }
            any = true;
            if (++rows > limits.maxRows) {
                throw BadQuery(QStringLiteral("The query returns more than %L1 rows; a label job "
                                              "prints at most %L1 labels (one per case number).")
                                   .arg(limits.maxRows));
            }
            row.clear();
            row.reserve(columns);
            for (int i = 0; i < columns; ++i) {
                row << sql.value(i);
            }
            onRow(row);
        }
    };
    const auto columnsOf = [](const QSqlQuery& sql) {
        const QSqlRecord record = sql.record();
        QStringList columns;
        for (int i = 0; i < record.count(); ++i) {
            columns << record.fieldName(i);
        }
        return columns;
    };

    QSqlQuery sql(db);
    sql.setForwardOnly(true);
    sql.setNumericalPrecisionPolicy(QSql::LowPrecisionDouble);
    if (sqlite) {
        clock.Start();
        const bool executed = sql.exec(text);
        clock.Stop();
        if (!executed) {
            throw failed(sql, QStringLiteral("The query failed"));
        }
        onColumns(columnsOf(sql));
        handRows(sql);
        if (sql.lastError().isValid()) {
            throw failed(sql, QStringLiteral("Reading the rows failed"));
        }
        return;
    }
    // PostgreSQL: Qt's driver receives a statement's whole result before its first row, so the
    // rows come through a cursor, a thousand at a time, and a job's memory does not grow with
    // them. Each statement gets what is left of the time-out.
    const auto execute = [&](const QString& statement, const QString& what) {
        SetUp(db,
              QStringLiteral("SET statement_timeout = %1")
                  .arg(std::max<qint64>(1, clock.RemainingMs())),
              QStringLiteral("Cannot give the query a time-out"));
        clock.Start();
        const bool executed = sql.exec(statement);
        clock.Stop();
        if (!executed) {
            throw failed(sql, what);
        }
    };
    const ReadTransaction transaction(db);
    execute(QStringLiteral("DECLARE quillon_rows NO SCROLL CURSOR FOR ") + text,
            QStringLiteral("The query failed"));
    bool first = true;
    do {
        execute(
            QStringLiteral("FETCH FORWARD %1 FROM quillon_rows").arg(kRowsPerFetch),
            first ? QStringLiteral("The query failed") : QStringLiteral("Reading the rows failed"));
        if (first) {
            onColumns(columnsOf(sql));
            first = false;
        }
    } while (handRows(sql));
}
