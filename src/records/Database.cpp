#include "Database.h"

#include "Log.h"
#include "PasswordHash.h"
#include "RecordError.h"
#include "SqliteCase.h"

#include <sodium.h>
#include <sqlite3.h>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QUuid>

namespace {

// A copy of a password that is wiped when it goes out of scope.
class PasswordCopy {
public:
    explicit PasswordCopy(const QString& text) : m_text(text) { m_text.detach(); }
    ~PasswordCopy() {
        if (!m_text.isEmpty()) {
            sodium_memzero(m_text.data(), static_cast<size_t>(m_text.size()) * sizeof(QChar));
        }
    }
    PasswordCopy(const PasswordCopy&) = delete;
    PasswordCopy& operator=(const PasswordCopy&) = delete;
    const QString& text() const { return m_text; }

private:
    QString m_text;
};

void UserDefString(sqlite3_context* context, int argc, sqlite3_value** argv) {
    if (argc != 3) {
        sqlite3_result_error(context, "udfuserdefstring takes three arguments", -1);
        return;
    }
    sqlite3* db = sqlite3_context_db_handle(context);
    sqlite3_stmt* statement = nullptr;
    const char* sql =
        "SELECT StringValue FROM userdefinedstring WHERE TableName = ?1 AND RecordId = ?2 "
        "ORDER BY Sequence, UserDefinedStringId";
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK) {
        sqlite3_result_error(context, sqlite3_errmsg(db), -1);
        return;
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
    sqlite3_finalize(statement);
    if (step != SQLITE_DONE) {
        sqlite3_result_error(context, sqlite3_errmsg(db), -1);
        return;
    }
    sqlite3_result_text(context, result.constData(), static_cast<int>(result.size()),
                        SQLITE_TRANSIENT);
}

sqlite3* SqliteHandle(const QSqlDatabase& db) {
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0) {
        return nullptr;
    }
    return *static_cast<sqlite3* const*>(handle.data());
}

void RemoveConnection(const QString& name) {
    {
        QSqlDatabase db = QSqlDatabase::database(name, false);
        if (db.isOpen()) {
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
}

bool OpenSqliteWithLogin(const QString& name, const QString& database, const QString& userName,
                         const QString& password) {
    const QString path = Database::LocalDatabasePath(database);
    if (database.isEmpty() || !QFileInfo(path).isFile()) {
        return false;  // never create a file by connecting to it
    }
    QSqlDatabase db = Database::OpenSqliteFile(path, name);
    if (!db.isOpen()) {
        RemoveConnection(name);
        return false;
    }
    QSqlQuery query(db);
    query.prepare(QStringLiteral("SELECT PasswordHash FROM logins WHERE LoginName = ?"));
    query.addBindValue(userName);
    const bool found = query.exec() && query.next();
    const QString hash = found ? query.value(0).toString() : QString();
    query.finish();
    if (!found || !PasswordHash::Verify(hash, password)) {
        db = QSqlDatabase();
        RemoveConnection(name);
        return false;
    }
    return true;
}

thread_local QString t_lastServerError;

bool OpenPostgres(const QString& name, const QString& server, const QString& database,
                  const QString& userName, const QString& password) {
    t_lastServerError = QStringLiteral("The server name or the database name is not valid.");
    QString host = server;
    QString portText;
    if (server.startsWith(u'[')) {  // [IPv6 address] or [IPv6 address]:port
        const qsizetype close = server.indexOf(u']');
        if (close < 0) {
            return false;
        }
        host = server.mid(1, close - 1);
        const QString rest = server.mid(close + 1);
        if (!rest.isEmpty()) {
            if (!rest.startsWith(u':')) {
                return false;
            }
            portText = rest.mid(1);
        }
    } else if (server.count(u':') == 1) {
        host = server.section(u':', 0, 0);
        portText = server.section(u':', 1);
    }
    int port = 5432;
    if (!portText.isNull()) {
        bool ok = false;
        port = portText.toInt(&ok);
        if (!ok) {
            return false;
        }
    }
    if (host.isEmpty() || database.isEmpty() || port <= 0 || port > 65535) {
        return false;
    }
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
    db.setHostName(host);
    db.setPort(port);
    db.setDatabaseName(database);
    db.setUserName(userName);
    db.setPassword(password);
    db.setConnectOptions(QStringLiteral("connect_timeout=10;application_name=tolvane"));
    const bool open = db.open();
    db.setPassword(QString());
    if (!open) {
        t_lastServerError = db.lastError().text().trimmed();
        db = QSqlDatabase();
        RemoveConnection(name);
        return false;
    }
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("SET standard_conforming_strings = on"))) {
        t_lastServerError = query.lastError().text().trimmed();
        db = QSqlDatabase();
        RemoveConnection(name);
        return false;
    }
    t_lastServerError.clear();
    return true;
}

// A database of an older schema version is upgraded by the first login that may change
// its schema (Schema::MayChangeSchema); any other login is refused, and LastServerError
// says who can upgrade it. A database without the schema, or of a newer one, is left as
// it is.
bool BringSchemaUpToDate(const QString& name, const QString& server, const QString& database) {
    QSqlDatabase db = QSqlDatabase::database(name, false);
    const int latest = Schema::LatestVersion();
    try {
        const int version = Schema::CurrentVersion(db);
        if (version == 0 || version >= latest) {
            return true;
        }
        if (!Schema::MayChangeSchema(db)) {
            t_lastServerError =
                QStringLiteral(
                    "The database %1 is at schema version %2 and this Tolvane needs version %3; "
                    "this login may not upgrade it. Its administrator must: tolvane-admin "
                    "create --server %4 --database %1 --admin ROLE (ROLE owning its tables).")
                    .arg(database)
                    .arg(version)
                    .arg(latest)
                    .arg(server.trimmed());
            return false;
        }
        Schema::Migrate(db);
        return true;
    } catch (const RecordError& error) {
        t_lastServerError = QStringLiteral(
                                "The database %1 could not be upgraded to schema "
                                "version %2: %3")
                                .arg(database)
                                .arg(latest)
                                .arg(error.message());
        return false;
    }
}

}  // namespace

namespace Database {

bool Connect(const QString& server, const QString& database, const QString& userName,
             const QString& password) {
    const QString name = QString::fromLatin1(DefaultConnection);
    if (!OpenConnection(name, server, database, userName, password)) {
        return false;
    }
    if (!BringSchemaUpToDate(name, server, database)) {
        CloseConnection(name);
        return false;
    }
    return true;
}

bool IsConnected() {
    return IsOpen(QString::fromLatin1(DefaultConnection));
}

void Disconnect() {
    CloseConnection(QString::fromLatin1(DefaultConnection));
}

bool OpenConnection(const QString& connectionName, const QString& server, const QString& database,
                    const QString& userName, const QString& password) {
    const PasswordCopy secret(password);
    t_lastServerError.clear();
    CloseConnection(connectionName);
    if (server.trimmed().compare(QString::fromLatin1(LocalServer), Qt::CaseInsensitive) == 0) {
        return OpenSqliteWithLogin(connectionName, database, userName, secret.text());
    }
    return OpenPostgres(connectionName, server.trimmed(), database, userName, secret.text());
}

QString LastServerError() {
    return t_lastServerError;
}

bool IsOpen(const QString& connectionName) {
    if (!QSqlDatabase::contains(connectionName)) {
        return false;
    }
    return QSqlDatabase::database(connectionName, false).isOpen();
}

void CloseConnection(const QString& connectionName) {
    if (QSqlDatabase::contains(connectionName)) {
        RemoveConnection(connectionName);
    }
}

QSqlDatabase Connection(const QString& connectionName) {
    if (!IsOpen(connectionName)) {
        throw RecordError(QStringLiteral("Not Connected To The Database"));
    }
    return QSqlDatabase::database(connectionName, false);
}

QString LocalDataFolder() {
    QString base = qEnvironmentVariable("XDG_DATA_HOME");
    if (base.isEmpty() || QDir::isRelativePath(base)) {
        base = QDir::homePath() + QStringLiteral("/.local/share");
    }
    return base + QStringLiteral("/tolvane");
}

QString LocalDatabasePath(const QString& name) {
    if (QDir::isAbsolutePath(name)) {
        return QDir::cleanPath(name);
    }
    return QDir::cleanPath(LocalDataFolder() + u'/' + name);
}

QSqlDatabase OpenSqliteFile(const QString& path, const QString& connectionName) {
    CloseConnection(connectionName);
    if (!QFileInfo(path).isFile()) {
        return QSqlDatabase();
    }
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
    db.setDatabaseName(path);
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
    if (!db.open()) {
        return db;
    }
    try {
        RegisterSqliteFunctions(db);
    } catch (const RecordError&) {
        db.close();
    }
    return db;
}

void RegisterSqliteFunctions(QSqlDatabase db) {
    sqlite3* handle = SqliteHandle(db);
    if (!handle) {
        throw RecordError(QStringLiteral("The Embedded Database Has No Native Handle"));
    }
    if (sqlite3_create_function_v2(handle, "udfuserdefstring", 3, SQLITE_UTF8, nullptr,
                                   &UserDefString, nullptr, nullptr, nullptr) != SQLITE_OK) {
        throw RecordError(QStringLiteral("udfuserdefstring Could Not Be Registered"));
    }
    if (!SqliteCase::Register(handle)) {
        throw RecordError(QStringLiteral("The Letter Case Rules Could Not Be Registered"));
    }
}

QSqlQuery Execute(QSqlDatabase db, const QString& sql, const QVariantList& values,
                  const QString& context) {
    QSqlQuery query(db);
    query.setForwardOnly(true);
    const QString statement = AdaptSql(sql, Schema::EngineOf(db));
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

RecordFault FaultOf(const QSqlError& error) {
    if (!error.isValid()) {
        return RecordFault::None;
    }
    const QString code = error.nativeErrorCode();
    // A PostgreSQL SQLSTATE has five characters, an SQLite result code at most four digits.
    if (code.size() == 5) {
        const QString sqlClass = code.left(2);
        if (sqlClass == QLatin1String("08") || code.startsWith(QLatin1String("57P"))) {
            return RecordFault::ConnectionLost;
        }
        if (code == QLatin1String("53100")) {
            return RecordFault::DiskFull;
        }
        if (code == QLatin1String("25006")) {
            return RecordFault::ReadOnly;
        }
        if (code == QLatin1String("42501")) {
            return RecordFault::NotPermitted;
        }
        if (code == QLatin1String("57014")) {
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
    bool numeric = false;
    const int sqliteCode = code.toInt(&numeric) & 0xFF;  // the primary of an extended code
    if (numeric) {
        switch (sqliteCode) {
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
    // libpq reports a connection that went away without a SQLSTATE.
    static const QRegularExpression lost(
        QStringLiteral("server closed the connection|no connection to the server|terminating "
                       "connection|could not (send|receive) data|connection to server|"
                       "connection not open|connection is bad"),
        QRegularExpression::CaseInsensitiveOption);
    if (error.type() == QSqlError::ConnectionError || lost.match(error.text()).hasMatch()) {
        return RecordFault::ConnectionLost;
    }
    return RecordFault::Other;
}

namespace {

QString FaultWords(RecordFault fault) {
    switch (fault) {
        case RecordFault::ConnectionLost:
            return QStringLiteral("the connection to the database was lost");
        case RecordFault::DiskFull:
            return QStringLiteral("the database's disk is full");
        case RecordFault::ReadOnly:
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
    static const QRegularExpression password(
        QStringLiteral("(\\bPASSWORD\\s+)[EeUu]?&?'(?:[^']|'')*'"),
        QRegularExpression::CaseInsensitiveOption);
    QString shown = statement;
    shown.replace(password, QStringLiteral("\\1'***'"));
    return shown;
}

}  // namespace

RecordError StatementError(const QString& context, const QSqlError& error,
                           const QString& statement) {
    const RecordFault fault = FaultOf(error);
    Log::Write(QStringLiteral("Database"), QStringLiteral("%1 [%2]: %3 | statement: %4")
                                               .arg(context, error.nativeErrorCode(),
                                                    error.text().trimmed(), ForLog(statement)));
    const QString words = FaultWords(fault);
    QString message = context + QStringLiteral(": The database could not carry out the request");
    message += words.isEmpty() ? QStringLiteral(".") : QStringLiteral(": ") + words + u'.';
    message += QStringLiteral(" The details are in the log.");
    return RecordError(message, fault);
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

void CreateLocalDatabase(const QString& path, const QString& loginName, const QString& password) {
    const PasswordCopy secret(password);
    const QFileInfo target(path);
    if (target.exists()) {
        throw RecordError(QStringLiteral("The Database File %1 Exists Already").arg(path));
    }
    if (loginName.trimmed().isEmpty()) {
        throw RecordError(QStringLiteral("A Login Name Is Required"));
    }
    if (!QDir().mkpath(target.absolutePath())) {
        throw RecordError(
            QStringLiteral("The Folder %1 Cannot Be Created").arg(target.absolutePath()));
    }
    // Build it under a temporary name beside the target, then move it into place.
    const QString temporary = target.absoluteFilePath() + QStringLiteral(".part-") +
                              QUuid::createUuid().toString(QUuid::Id128);
    const QString connection = QStringLiteral("tolvane-create-") + QUuid::createUuid().toString();
    try {
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
            db.setDatabaseName(temporary);
            if (!db.open()) {
                throw RecordError(QStringLiteral("The Database File %1 Cannot Be Created: %2")
                                      .arg(path, db.lastError().text()));
            }
            RegisterSqliteFunctions(db);
            Schema::Migrate(db);
            SetLocalLogin(db, loginName.trimmed(), secret.text());
            // Write-ahead logging: the label dispatcher can read while a station writes.
            Execute(db, QStringLiteral("PRAGMA journal_mode = WAL"), {},
                    QStringLiteral("The Database File %1 Cannot Be Set Up").arg(path))
                .finish();
            db.close();
        }
        RemoveConnection(connection);
        if (!QFile::rename(temporary, target.absoluteFilePath())) {
            throw RecordError(QStringLiteral("The Database File %1 Cannot Be Written").arg(path));
        }
    } catch (...) {
        RemoveConnection(connection);
        QFile::remove(temporary);
        for (const char* suffix : {"-journal", "-wal", "-shm"}) {
            QFile::remove(temporary + QString::fromLatin1(suffix));
        }
        throw;
    }
}

void SetLocalLogin(QSqlDatabase db, const QString& loginName, const QString& password) {
    const QString name = loginName.trimmed();
    if (name.isEmpty()) {
        throw RecordError(QStringLiteral("A Login Name Is Required"));
    }
    if (password.isEmpty()) {
        throw RecordError(QStringLiteral("A Login Needs A Password"));
    }
    const QString hash = PasswordHash::Hash(password);
    Execute(db,
            QStringLiteral("INSERT INTO logins (LoginName, PasswordHash) VALUES (?, ?) "
                           "ON CONFLICT (LoginName) DO UPDATE SET PasswordHash = "
                           "excluded.PasswordHash"),
            {name, hash}, QStringLiteral("The Login %1 Cannot Be Stored").arg(name));
}

}  // namespace Database

namespace Database {

void SetServerLogin(QSqlDatabase db, const QString& loginName, const QString& password) {
    const QString name = loginName.trimmed();
    if (name.isEmpty() || password.isEmpty()) {
        throw RecordError(QStringLiteral("A Login Needs A Name And A Password"));
    }
    const PasswordCopy secret(password);
    auto run = [&db](const QString& sql, const QVariantList& values = {}) {
        return Execute(db, sql, values, QStringLiteral("The Login Cannot Be Set Up"));
    };
    QSqlQuery exists =
        run(QStringLiteral("SELECT COUNT(*) FROM pg_roles WHERE rolname = ?"), {name});
    const bool known = exists.next() && exists.value(0).toInt() > 0;
    exists.finish();
    QSqlQuery statement =
        run(QStringLiteral("SELECT format('CREATE ROLE %I LOGIN PASSWORD %L', CAST(? AS text), "
                           "CAST(? AS text)), format('ALTER ROLE %I LOGIN PASSWORD %L', "
                           "CAST(? AS text), CAST(? AS text)), format('%I', CAST(? AS text)), "
                           "format('%I', current_database())"),
            {name, secret.text(), name, secret.text(), name});
    statement.next();
    QString create = statement.value(0).toString();
    QString alter = statement.value(1).toString();
    const QString role = statement.value(2).toString();
    const QString database = statement.value(3).toString();
    statement.finish();
    auto wipe = [](QString& text) {
        sodium_memzero(text.data(), static_cast<size_t>(text.size()) * sizeof(QChar));
    };
    try {
        if (known) {
            run(alter);
        } else {
            try {
                run(create);
            } catch (const RecordError&) {
                run(alter);  // another session created it meanwhile
            }
        }
    } catch (...) {
        wipe(create);
        wipe(alter);
        throw;
    }
    wipe(create);
    wipe(alter);
    // Operators work on the plant's data; who may log in and who holds which right is
    // not theirs to change: they may only replace the stored password hash of users.
    for (const QString& grant : {
             QStringLiteral("GRANT CONNECT ON DATABASE %2 TO %1"),
             QStringLiteral("GRANT USAGE ON SCHEMA public, dbo TO %1"),
             QStringLiteral(
                 "GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA public TO %1"),
             QStringLiteral("REVOKE INSERT, UPDATE, DELETE ON users, rights, userrights, "
                            "schemaversion FROM %1"),
             QStringLiteral("GRANT UPDATE (Password) ON users TO %1"),
             QStringLiteral("GRANT USAGE, SELECT ON ALL SEQUENCES IN SCHEMA public TO %1"),
             QStringLiteral("GRANT EXECUTE ON ALL FUNCTIONS IN SCHEMA dbo TO %1"),
         }) {
        run(QString(grant)
                .replace(QStringLiteral("%1"), role)
                .replace(QStringLiteral("%2"), database));
    }
}

}  // namespace Database
