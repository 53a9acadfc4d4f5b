/*
 * Creates a fresh database for each test, on SQLite or PostgreSQL, and opens the record library's
 * process-wide connection on it as an administrator. It also keeps a separate admin connection
 * that tests use to arrange and read rows. On SQLite the file is made in a private temporary
 * folder. On PostgreSQL a uniquely named database is created through a maintenance connection to
 * "postgres", migrated with Schema::Migrate, and dropped in the destructor. Exec, Insert, Scalar
 * and Strings all run through RunOn on Admin().
 */
#include "TestDatabase.h"

#include "Database.h"
#include "LoginThrottle.h"
#include "RecordError.h"
#include "Schema.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

namespace {

QString PgServer() {
    return qEnvironmentVariable("TOLVANE_TEST_PGHOST") + u':' +
           qEnvironmentVariable("TOLVANE_TEST_PGPORT");
}

// QUuid::Id128 gives 32 hex digits with no braces or hyphens, and 16 of them are kept. The name is
// therefore made only of hex digits and is safe to splice into the CREATE and DROP text.
QString Unique() {
    return QUuid::createUuid().toString(QUuid::Id128).left(16);
}

// The error text quotes at most the first 300 characters of the statement.
QSqlQuery RunOn(QSqlDatabase db, const QString& sql, const QVariantList& values) {
    return Database::Execute(db, sql, values,
                             QStringLiteral("Test statement failed (%1)").arg(sql.left(300)));
}

// The connection is registered by addDatabase even when open fails. That is why callers call
// DropConnection outside any catch.
QSqlDatabase OpenPg(const QString& connection, const QString& database) {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connection);
    db.setHostName(qEnvironmentVariable("TOLVANE_TEST_PGHOST"));
    db.setPort(qEnvironmentVariable("TOLVANE_TEST_PGPORT").toInt());
    db.setUserName(qEnvironmentVariable("TOLVANE_TEST_PGUSER"));
    db.setPassword(qEnvironmentVariable("TOLVANE_TEST_PGPASSWORD"));
    db.setDatabaseName(database);
    if (!db.open()) {
        throw RecordError(
            QStringLiteral("Test server cannot be reached: %1").arg(db.lastError().text()));
    }
    return db;
}

// The handle must be destroyed before removeDatabase is called, or Qt finds the connection still
// in use.
void DropConnection(const QString& name) {
    {
        QSqlDatabase db = QSqlDatabase::database(name, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

}  // namespace

std::string EngineName(TestEngine engine) {
    return engine == TestEngine::Sqlite ? "Sqlite" : "Postgres";
}

// No password is required; an empty one is accepted.
bool TestDatabase::PostgresAvailable() {
    return !qEnvironmentVariableIsEmpty("TOLVANE_TEST_PGHOST") &&
           !qEnvironmentVariableIsEmpty("TOLVANE_TEST_PGPORT") &&
           !qEnvironmentVariableIsEmpty("TOLVANE_TEST_PGUSER");
}

TestDatabase::TestDatabase(TestEngine engine) : m_engine(engine) {
    // The login throttle's wait is replaced with one that returns at once.
    LoginThrottle::SetWaitForTests([](std::chrono::milliseconds) {});
    m_adminConnection = QStringLiteral("tolvane-test-admin-") + Unique();
    // Drops any connection an earlier test left open before this test's connection is made.
    Database::Disconnect();
    if (engine == TestEngine::Sqlite) {
        m_folder = std::make_unique<QTemporaryDir>();
        m_server = QString::fromLatin1(Database::LocalServer);
        m_name = m_folder->filePath(QStringLiteral("tolvane-test.db"));
        m_adminUser = QStringLiteral("tester");
        m_adminPassword = QStringLiteral("tester-") + Unique();
        Database::CreateLocalDatabase(m_name, m_adminUser, m_adminPassword);
        QSqlDatabase admin = Database::OpenSqliteFile(m_name, m_adminConnection);
        if (!admin.isOpen()) {
            throw RecordError(QStringLiteral("Test database cannot be opened"));
        }
    } else {
        if (!PostgresAvailable()) {
            // Without a server, the constructor returns with m_ready false and no connection made.
            // The destructor then does not try to drop a database.
            return;
        }
        m_server = PgServer();
        m_name = QStringLiteral("tolvane_t_") + Unique().toLower();
        m_adminUser = qEnvironmentVariable("TOLVANE_TEST_PGUSER");
        m_adminPassword = qEnvironmentVariable("TOLVANE_TEST_PGPASSWORD");
        const QString maintenance = m_adminConnection + QStringLiteral("-create");
        {
            QSqlDatabase db = OpenPg(maintenance, QStringLiteral("postgres"));
            RunOn(
                db,
                QStringLiteral("CREATE DATABASE %1 TEMPLATE template0 ENCODING 'UTF8'").arg(m_name),
                {});
        }
        DropConnection(maintenance);
        QSqlDatabase admin = OpenPg(m_adminConnection, m_name);
        Schema::Migrate(admin);
    }
    // Both engines end here: the library's own connection is opened with the admin login chosen
    // above.
    if (!ConnectAsAdmin()) {
        throw RecordError(QStringLiteral("The record library cannot connect to the test database"));
    }
    m_ready = true;
}

TestDatabase::~TestDatabase() {
    Database::Disconnect();
    if (!m_adminConnection.isEmpty() && QSqlDatabase::contains(m_adminConnection)) {
        DropConnection(m_adminConnection);
    }
    // Only a database that was fully created is dropped. WITH (FORCE) ends any session still on
    // it.
    if (m_engine == TestEngine::Postgres && m_ready) {
        const QString maintenance = m_adminConnection + QStringLiteral("-drop");
        try {
            QSqlDatabase db = OpenPg(maintenance, QStringLiteral("postgres"));
            QSqlQuery(db).exec(
                QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_name));
        } catch (const RecordError&) {
            // the cluster is thrown away by the test script anyway
        }
        DropConnection(maintenance);
    }
}

void TestDatabase::AddLogin(const QString& name, const QString& password) {
    if (m_engine == TestEngine::Sqlite) {
        Database::SetLocalLogin(Admin(), name, password);
    } else {
        Database::SetServerLogin(Admin(), name, password);
    }
}

bool TestDatabase::ConnectAs(const QString& user, const QString& password) const {
    return Database::Connect(m_server, m_name, user, password).IsOpen();
}

bool TestDatabase::ConnectAsAdmin() const {
    return ConnectAs(m_adminUser, m_adminPassword);
}

QSqlDatabase TestDatabase::Admin() const {
    return QSqlDatabase::database(m_adminConnection, false);
}

void TestDatabase::Exec(const QString& sql, const QVariantList& values) const {
    RunOn(Admin(), sql, values);
}

// One "?" marker is added per value, so three values give "VALUES (?, ?, ?)". PostgreSQL returns
// the key column through RETURNING; SQLite uses the query's lastInsertId. Both return 0 when there
// is no key.
int TestDatabase::Insert(const QString& table, const QString& key, const QString& columns,
                         const QVariantList& values) const {
    QStringList markers;
    for (qsizetype i = 0; i < values.size(); ++i) {
        markers << QStringLiteral("?");
    }
    QString sql =
        QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, columns, markers.join(u", "));
    if (m_engine == TestEngine::Postgres) {
        sql += QStringLiteral(" RETURNING ") + key;
        QSqlQuery query = RunOn(Admin(), sql, values);
        return query.next() ? query.value(0).toInt() : 0;
    }
    return RunOn(Admin(), sql, values).lastInsertId().toInt();
}

QVariant TestDatabase::Scalar(const QString& sql, const QVariantList& values) const {
    QSqlQuery query = RunOn(Admin(), sql, values);
    // With no row, the result is an invalid QVariant.
    return query.next() ? query.value(0) : QVariant();
}

QStringList TestDatabase::Strings(const QString& sql, const QVariantList& values) const {
    QSqlQuery query = RunOn(Admin(), sql, values);
    QStringList texts;
    while (query.next())
        texts << query.value(0).toString();
    return texts;
}
