#include "Database.h"

#include "Log.h"
#include "PasswordCopy.h"
#include "RecordError.h"
#include "WalCheckpoint.h"

#include <libpq-fe.h>
#include <sodium.h>
#include <sqlite3.h>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>

#include <cstring>
#include <memory>

#include <unistd.h>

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

// Whether the server of an open PostgreSQL connection has gone away: what it sent
// meanwhile is read without waiting (a server that shuts down says so and closes the
// connection), then libpq's own state is asked.
bool ServerLost(const QSqlDatabase& db) {
    PGconn* connection = Database::ServerHandle(db);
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

// Whether the server of an open PostgreSQL connection only reads now: libpq keeps what the
// server last reported of itself (a standby says in_hot_standby, a server its administrator
// fenced off says default_transaction_read_only), so nothing is asked of the server.
bool ServerOnlyReads(const QSqlDatabase& db) {
    PGconn* connection = Database::ServerHandle(db);
    if (!connection || PQstatus(connection) != CONNECTION_OK) {
        return false;
    }
    for (const char* parameter : {"in_hot_standby", "default_transaction_read_only"}) {
        const char* value = PQparameterStatus(connection, parameter);
        if (value && std::strcmp(value, "on") == 0) {
            return true;
        }
    }
    return false;
}

// The server a connection is open to ("host:port"), or the servers it names.
QString ServerText(const QSqlDatabase& db) {
    PGconn* connection = Database::ServerHandle(db);
    if (connection && PQhost(connection) && PQstatus(connection) == CONNECTION_OK) {
        return QStringLiteral("%1:%2").arg(QString::fromLocal8Bit(PQhost(connection)),
                                           QString::fromLocal8Bit(PQport(connection)));
    }
    return db.hostName();
}

// Opens a lost connection again (or one whose server only reads now, which it leaves);
// throws when no server of the connection can be reached that writes (the connection
// stays lost, to be tried again by the next action). libpq tries every server the
// connection names and keeps the one that writes.
void Reopen(const QString& name, QSqlDatabase db) {
    if (!t_lostConnections.contains(name)) {
        PGconn* connection = Database::ServerHandle(db);
        const QString why =
            ServerOnlyReads(db)
                ? QStringLiteral("the server only reads now")
                : (connection ? QString::fromLocal8Bit(PQerrorMessage(connection)).trimmed()
                              : QString());
        Log::Write(kLogSource, QStringLiteral("The connection %1 to %2/%3 was lost: %4")
                                   .arg(name, ServerText(db), db.databaseName(), why));
        t_lostConnections.insert(
            name, std::make_shared<HeldPassword>(connection ? PQpass(connection) : nullptr));
        db.close();
    }
    bool open = false;
    {
        const PasswordCopy secret(t_lostConnections.value(name)->Text());
        open = Database::Login::OpenServerConnection(db, secret.text(), db.connectOptions());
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
    Log::Write(kLogSource,
               QStringLiteral("The connection %1 is open again, to %2").arg(name, ServerText(db)));
}

// An embedded file that was read-only when its connection opened gives a connection that
// only reads (SQLite falls back to reading) for as long as it stays open, even once the
// file can be written again.
// Connections opened again that still only read (the system says the file is writable,
// SQLite does not): not tried again until they are closed.
thread_local QSet<QString> t_staysReadOnly;

bool ReadOnlyFileNowWritable(const QString& name, const QSqlDatabase& db) {
    sqlite3* handle = Database::Sqlite::Handle(db);
    return handle && sqlite3_db_readonly(handle, "main") == 1 &&
           !db.connectOptions().contains(QStringLiteral("QSQLITE_OPEN_READONLY")) &&
           !t_staysReadOnly.contains(name) &&
           ::access(QFile::encodeName(db.databaseName()).constData(), W_OK) == 0;
}

void ReopenFile(const QString& name, QSqlDatabase db) {
    db.close();
    if (db.open()) {
        try {
            Database::Sqlite::RegisterFunctions(db);
            sqlite3* handle = Database::Sqlite::Handle(db);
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

ConnectOutcome Connect(const QString& server, const QString& database, const QString& userName,
                       const QString& password) {
    const QString name = QString::fromLatin1(DefaultConnection);
    const ConnectOutcome opened = OpenConnection(name, server, database, userName, password);
    if (!opened) {
        return opened;
    }
    return Login::BringSchemaUpToDate(name, server, database);
}

bool IsConnected() {
    return IsOpen(QString::fromLatin1(DefaultConnection));
}

void Disconnect() {
    CloseConnection(QString::fromLatin1(DefaultConnection));
}

ConnectOutcome OpenConnection(const QString& connectionName, const QString& server,
                              const QString& database, const QString& userName,
                              const QString& password) {
    const PasswordCopy secret(password);
    CloseConnection(connectionName);
    if (Login::IsLocalServer(server)) {
        return Login::OpenEmbedded(connectionName, database, userName, secret.text());
    }
    return Login::OpenServer(connectionName, server.trimmed(), database, userName, secret.text());
}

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
    Login::ForgetVerifiedHash(connectionName);
    if (QSqlDatabase::contains(connectionName)) {
        {
            QSqlDatabase db = QSqlDatabase::database(connectionName, false);
            if (db.isOpen()) {
                db.close();
            }
        }
        QSqlDatabase::removeDatabase(connectionName);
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
    } else if (db.isValid() && ServerOnlyReads(db)) {
        if (t_openTransactions.value(connectionName) > 0) {
            throw Statements::ServerReadOnlyError();  // nothing of it can be written there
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

QSqlDatabase OpenSqliteFile(const QString& path, const QString& connectionName) {
    CloseConnection(connectionName);
    if (!QFileInfo(path).isFile()) {
        throw RecordError(QStringLiteral("The Database File %1 Does Not Exist").arg(path));
    }
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
    db.setDatabaseName(path);
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
    try {
        if (!db.open()) {
            const QSqlError error = db.lastError();
            Log::Write(kLogSource, QStringLiteral("The database file %1 could not be opened: %2")
                                       .arg(path, error.text().trimmed()));
            throw RecordError(QStringLiteral("The Database File %1 Cannot Be Opened: %2")
                                  .arg(path, error.databaseText().trimmed()),
                              FaultOf(error));
        }
        Sqlite::RegisterFunctions(db);
        WalCheckpoint::HandOver(db);
    } catch (const RecordError&) {
        db = QSqlDatabase();
        CloseConnection(connectionName);
        throw;
    }
    return db;
}

PGconn* ServerHandle(const QSqlDatabase& db) {
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    // Qt names the type by the struct behind libpq's typedef.
    if (!handle.isValid() || (qstrcmp(handle.typeName(), "pg_conn*") != 0 &&
                              qstrcmp(handle.typeName(), "PGconn*") != 0)) {
        return nullptr;
    }
    return *static_cast<PGconn* const*>(handle.data());
}

}  // namespace Database
