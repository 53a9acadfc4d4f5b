#include "LabelData.h"

#include "Criteria.h"
#include "Database.h"
#include "QuillonError.h"
#include "RecordError.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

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
        throw BadSource(QStringLiteral("Cannot open database file \"%1\": %2")
                            .arg(path, FirstLine(error.message())));
    }
    if (!db.isOpen()) {
        throw BadSource(QStringLiteral("Cannot open database file \"%1\".").arg(path));
    }
    // This connection only reads: SQLite itself refuses every write from here on.
    SetUp(db, QStringLiteral("PRAGMA query_only = ON"),
          QStringLiteral("Cannot open database file \"%1\" for reading only").arg(path));
    // A file that is no database at all only shows itself on the first read.
    SetUp(db, QStringLiteral("SELECT count(*) FROM sqlite_master"),
          QStringLiteral("\"%1\" is not a database file").arg(path));
}

void OpenPostgres(const QString& service, const QString& connectionName) {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connectionName);
    db.setConnectOptions(QStringLiteral("service=") + service);
    if (!db.open()) {
        throw BadSource(
            QStringLiteral("Data source \"%1\" is no database file in %2 and no "
                           "PostgreSQL service that answers: %3")
                .arg(service, Database::LocalDataFolder(), FirstLine(db.lastError().text())));
    }
    SetUp(db, QStringLiteral("SET SESSION CHARACTERISTICS AS TRANSACTION READ ONLY"),
          QStringLiteral("Cannot make the connection to \"%1\" read-only").arg(service));
}

}  // namespace

DataSourceLocation ResolveDataSource(const QString& name) {
    const QString trimmed = name.trimmed();
    if (QDir::isAbsolutePath(trimmed)) {
        const QFileInfo file(trimmed);
        if (!file.exists()) {
            throw BadSource(QStringLiteral("Database file \"%1\" does not exist.").arg(trimmed));
        }
        if (!file.isFile()) {
            throw BadSource(QStringLiteral("\"%1\" is not a database file.").arg(trimmed));
        }
        return {DataSourceLocation::Kind::SqliteFile, trimmed};
    }
    if (trimmed.contains(u'/')) {
        throw BadSource(
            QStringLiteral("Data source \"%1\" is neither an absolute path nor a plain name.")
                .arg(trimmed));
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
                .arg(trimmed.left(80), Database::LocalDataFolder()));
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

LabelRows LabelData::Run(const QString& query) {
    static const QRegularExpression selectStart(QStringLiteral("^\\s*(select|with)\\b"),
                                                QRegularExpression::CaseInsensitiveOption);
    if (!selectStart.match(query).hasMatch()) {
        throw BadQuery(QStringLiteral("The query is not a select statement."));
    }
    try {
        CheckCriteria(query);
    } catch (const RecordError& error) {
        throw BadQuery(QStringLiteral("The query is refused: %1").arg(FirstLine(error.message())));
    }
    const QString text = Database::AdaptSql(query, m_kind == DataSourceLocation::Kind::SqliteFile
                                                       ? SqlEngine::Sqlite
                                                       : SqlEngine::Postgres);

    QSqlQuery sql(QSqlDatabase::database(m_connection.name(), false));
    sql.setForwardOnly(true);
    sql.setNumericalPrecisionPolicy(QSql::LowPrecisionDouble);
    if (!sql.exec(text)) {
        throw BadQuery(
            QStringLiteral("The query failed: %1").arg(FirstLine(sql.lastError().text())));
    }
    LabelRows result;
    const QSqlRecord record = sql.record();
    for (int i = 0; i < record.count(); ++i) {
        result.columns << record.fieldName(i);
    }
    while (sql.next()) {
        QVariantList row;
        row.reserve(record.count());
        for (int i = 0; i < record.count(); ++i) {
            row << sql.value(i);
        }
        result.rows << row;
    }
    if (sql.lastError().isValid()) {
        throw BadQuery(
            QStringLiteral("Reading the rows failed: %1").arg(FirstLine(sql.lastError().text())));
    }
    return result;
}
