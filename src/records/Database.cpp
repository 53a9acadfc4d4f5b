#include "Database.h"

#include "Log.h"
#include "PasswordHash.h"
#include "RecordError.h"
#include "SqliteCase.h"
#include "WalCheckpoint.h"

#include <libpq-fe.h>
#include <sodium.h>
#include <sqlite3.h>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QRegularExpression>
#include <QSet>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QUuid>

#include <cstring>
#include <memory>

#include <unistd.h>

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

void FinalizeStatement(void* statement) {
    sqlite3_finalize(static_cast<sqlite3_stmt*>(statement));
}

// The statement that reads the strings is prepared at the first call within a statement and
// kept with it as the auxiliary data of the table name, which is a constant in every query
// that calls the function, so a query over a hundred thousand rows prepares it once.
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

sqlite3* SqliteHandle(const QSqlDatabase& db) {
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0) {
        return nullptr;
    }
    return *static_cast<sqlite3* const*>(handle.data());
}

// Per open embedded connection: the logins table's hash its login was checked against.
QMutex s_verifiedHashesMutex;
QHash<QString, QString> s_verifiedHashes;

void RememberVerifiedHash(const QString& name, const QString& hash) {
    QMutexLocker lock(&s_verifiedHashesMutex);
    if (hash.isEmpty()) {
        s_verifiedHashes.remove(name);
    } else {
        s_verifiedHashes.insert(name, hash);
    }
}

void RemoveConnection(const QString& name) {
    RememberVerifiedHash(name, QString());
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
    RememberVerifiedHash(name, hash);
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

// Whether every version after `version` leaves a database of this engine as it is (a
// version may change only the embedded file, say). Such a database serves this program
// as it stands, and its administrator records the versions at the next upgrade.
bool NothingToChangeAfter(int version, SqlEngine engine) {
    for (int later = version + 1; later <= Schema::LatestVersion(); ++later) {
        if (!Schema::MigrationStatements(later, engine).isEmpty()) {
            return false;
        }
    }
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
            if (NothingToChangeAfter(version, Schema::EngineOf(db))) {
                return true;  // the versions it lacks change nothing on this engine
            }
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

QString VerifiedLoginHash(const QString& connectionName) {
    if (!IsOpen(connectionName)) {
        return QString();
    }
    QMutexLocker lock(&s_verifiedHashesMutex);
    return s_verifiedHashes.value(connectionName);
}

}  // namespace Database

namespace {

// A PostgreSQL connection whose server went away (stopped, restarted, the network cut) is
// opened again before the next action, with the login it was opened with. The password
// is the one libpq keeps for the life of a connection anyway (PQpass); it is taken from
// the broken connection and held only until the connection is open again (or closed), in
// memory of its own that is locked, unreadable between attempts and wiped when freed.
class HeldPassword {
public:
    explicit HeldPassword(const char* password) {
        m_size = password ? std::strlen(password) : 0;
        m_bytes = sodium_init() < 0 ? nullptr : static_cast<char*>(sodium_malloc(m_size + 1));
        if (m_bytes) {
            std::memcpy(m_bytes, password ? password : "", m_size + 1);
            sodium_mprotect_noaccess(m_bytes);
        }
    }
    ~HeldPassword() { sodium_free(m_bytes); }
    HeldPassword(const HeldPassword&) = delete;
    HeldPassword& operator=(const HeldPassword&) = delete;

    // The password for one attempt (the caller wipes its copy, PasswordCopy).
    QString Text() const {
        if (!m_bytes) {
            return QString();
        }
        sodium_mprotect_readonly(m_bytes);
        QString text = QString::fromUtf8(m_bytes, static_cast<qsizetype>(m_size));
        sodium_mprotect_noaccess(m_bytes);
        return text;
    }

private:
    char* m_bytes = nullptr;
    std::size_t m_size = 0;
};

// Connections of this thread whose server was lost, with the password to open them again.
thread_local QHash<QString, std::shared_ptr<HeldPassword>> t_lostConnections;
// Transactions open per connection (Transaction): a connection lost under one is not
// opened again until it has ended, so that no statement of it runs outside it.
thread_local QHash<QString, int> t_openTransactions;

const QString kLogSource = QStringLiteral("Database");

PGconn* PostgresHandle(const QSqlDatabase& db) {
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    // Qt names the type by the struct behind libpq's typedef.
    if (!handle.isValid() || (qstrcmp(handle.typeName(), "pg_conn*") != 0 &&
                              qstrcmp(handle.typeName(), "PGconn*") != 0)) {
        return nullptr;
    }
    return *static_cast<PGconn* const*>(handle.data());
}

// Whether the server of an open PostgreSQL connection has gone away: what it sent
// meanwhile is read without waiting (a server that shuts down says so and closes the
// connection), then libpq's own state is asked.
bool ServerLost(const QSqlDatabase& db) {
    PGconn* connection = PostgresHandle(db);
    if (!connection) {
        return false;  // not a server connection, or closed
    }
    if (PQstatus(connection) == CONNECTION_OK) {
        PQconsumeInput(connection);
    }
    return PQstatus(connection) == CONNECTION_BAD;
}

RecordError ServerUnreachable() {
    return RecordError(QStringLiteral("The Database Server Cannot Be Reached. Nothing Was Changed "
                                      "By This Action; Try It Again When The Server Is Back."),
                       RecordFault::ConnectionLost);
}

// Opens a lost connection again; throws when its server cannot be reached yet (the
// connection stays lost, to be tried again by the next action).
void Reopen(const QString& name, QSqlDatabase db) {
    if (!t_lostConnections.contains(name)) {
        PGconn* connection = PostgresHandle(db);
        Log::Write(
            kLogSource,
            QStringLiteral("The connection %1 to %2:%3/%4 was lost: %5")
                .arg(name, db.hostName())
                .arg(db.port())
                .arg(db.databaseName(),
                     connection ? QString::fromLocal8Bit(PQerrorMessage(connection)).trimmed()
                                : QString()));
        t_lostConnections.insert(
            name, std::make_shared<HeldPassword>(connection ? PQpass(connection) : nullptr));
        db.close();
    }
    bool open = false;
    {
        const PasswordCopy secret(t_lostConnections.value(name)->Text());
        db.setPassword(secret.text());
        open = db.open();
        db.setPassword(QString());
    }
    QSqlQuery session(db);
    if (open && !session.exec(QStringLiteral("SET standard_conforming_strings = on"))) {
        open = false;
    }
    session = QSqlQuery();
    if (!open) {
        Log::Write(kLogSource, QStringLiteral("The connection %1 could not be opened again: %2")
                                   .arg(name, db.lastError().text().trimmed()));
        db.close();
        throw ServerUnreachable();
    }
    t_lostConnections.remove(name);
    Log::Write(kLogSource, QStringLiteral("The connection %1 is open again").arg(name));
}

// An embedded file that was read-only when its connection opened gives a connection that
// only reads (SQLite falls back to reading) for as long as it stays open, even once the
// file can be written again.
// Connections opened again that still only read (the system says the file is writable,
// SQLite does not): not tried again until they are closed.
thread_local QSet<QString> t_staysReadOnly;

bool ReadOnlyFileNowWritable(const QString& name, const QSqlDatabase& db) {
    sqlite3* handle = SqliteHandle(db);
    return handle && sqlite3_db_readonly(handle, "main") == 1 &&
           !db.connectOptions().contains(QStringLiteral("QSQLITE_OPEN_READONLY")) &&
           !t_staysReadOnly.contains(name) &&
           ::access(QFile::encodeName(db.databaseName()).constData(), W_OK) == 0;
}

void ReopenFile(const QString& name, QSqlDatabase db) {
    db.close();
    if (db.open()) {
        try {
            Database::RegisterSqliteFunctions(db);
            sqlite3* handle = SqliteHandle(db);
            if (handle && sqlite3_db_readonly(handle, "main") == 1) {
                t_staysReadOnly.insert(name);
            }
            Log::Write(kLogSource, QStringLiteral("The connection %1 to %2 was opened again for "
                                                  "writing")
                                       .arg(name, db.databaseName()));
            return;
        } catch (const RecordError&) {
            db.close();
        }
    }
    Log::Write(kLogSource, QStringLiteral("The connection %1 to %2 could not be opened again: %3")
                               .arg(name, db.databaseName(), db.lastError().text().trimmed()));
    throw RecordError(
        QStringLiteral("The Database File %1 Cannot Be Opened Again").arg(db.databaseName()),
        RecordFault::ReadOnly);
}

}  // namespace

namespace Database {

bool IsOpen(const QString& connectionName) {
    if (!QSqlDatabase::contains(connectionName)) {
        return false;
    }
    // A connection whose server was lost stays open for its login until it is closed (Qt
    // calls it closed as soon as libpq finds the server gone).
    const QSqlDatabase db = QSqlDatabase::database(connectionName, false);
    return db.isOpen() || t_lostConnections.contains(connectionName) || ServerLost(db);
}

void CloseConnection(const QString& connectionName) {
    t_lostConnections.remove(connectionName);
    t_staysReadOnly.remove(connectionName);
    if (QSqlDatabase::contains(connectionName)) {
        RemoveConnection(connectionName);
    }
}

QSqlDatabase Connection(const QString& connectionName) {
    QSqlDatabase db = QSqlDatabase::contains(connectionName)
                          ? QSqlDatabase::database(connectionName, false)
                          : QSqlDatabase();
    if (db.isValid() && (t_lostConnections.contains(connectionName) || ServerLost(db))) {
        if (t_openTransactions.value(connectionName) > 0) {
            // The transaction died with the server: every statement left of it fails.
            throw ServerUnreachable();
        }
        Reopen(connectionName, db);
    } else if (db.isOpen() && t_openTransactions.value(connectionName) == 0 &&
               ReadOnlyFileNowWritable(connectionName, db)) {
        ReopenFile(connectionName, db);
    }
    if (!db.isOpen()) {
        throw RecordError(QStringLiteral("Not Connected To The Database"));
    }
    return db;
}

void TransactionOpened(const QString& connectionName) {
    ++t_openTransactions[connectionName];
}

void TransactionClosed(const QString& connectionName) {
    if (--t_openTransactions[connectionName] <= 0) {
        t_openTransactions.remove(connectionName);
    }
}

QString LocalDataFolder() {
    QString base = qEnvironmentVariable("XDG_DATA_HOME");
    if (base.isEmpty() || QDir::isRelativePath(base)) {
        base = QDir::homePath() + QStringLiteral("/.local/share");
    }
    return base + QStringLiteral("/tolvane");
}

QString LocalDatabasePath(const QString& name) {
    // Not QDir::isAbsolutePath: it takes ":name" (a Qt resource) for absolute, which SQLite
    // then opens in the current folder, or in memory for ":memory:".
    if (name.startsWith(u'/')) {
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
        WalCheckpoint::HandOver(db);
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

void LogStatement(const QString& context, const QSqlError& error, const QString& statement) {
    Log::Write(QStringLiteral("Database"), QStringLiteral("%1 [%2]: %3 | statement: %4")
                                               .arg(context, error.nativeErrorCode(),
                                                    error.text().trimmed(), ForLog(statement)));
}

}  // namespace

RecordError AdministrationError(const QString& context, const QSqlError& error,
                                const QString& statement) {
    LogStatement(context, error, statement);
    const QString engine = error.databaseText().trimmed();
    return RecordError(
        context + QStringLiteral(": ") + (engine.isEmpty() ? error.text().trimmed() : engine),
        FaultOf(error));
}

RecordError StatementError(const QString& context, const QSqlError& error,
                           const QString& statement) {
    const RecordFault fault = FaultOf(error);
    LogStatement(context, error, statement);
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
