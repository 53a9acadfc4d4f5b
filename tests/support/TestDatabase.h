#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariantList>
#include <memory>
#include <ostream>
#include <string>

// The two engines a record-library test runs on.
enum class TestEngine { Sqlite, Postgres };
std::string EngineName(TestEngine engine);  // "Sqlite" / "Postgres", for test names
// How GoogleTest shows an engine parameter.
inline void PrintTo(TestEngine engine, std::ostream* out) {
    *out << EngineName(engine);
}

// A fresh database for one test, with the newest schema, and the record library's
// process-wide connection opened on it (Database::Connect) as the test's administrator.
//
// SQLite: a new file in a private temporary folder, with one login ("tester").
// PostgreSQL: a new database on the server of the TOLVANE_TEST_PG* variables (started
// by scripts/test.sh), dropped again at the end; the record library connects as that
// server's superuser. Ready() is false when the variables are absent: GTEST_SKIP then.
//
// Passwords of test logins are hashed at the minimum Argon2id cost (the test build's
// TOLVANE_TEST_CHEAP_PASSWORD_HASH).
class TestDatabase {
public:
    explicit TestDatabase(TestEngine engine = TestEngine::Sqlite);
    ~TestDatabase();
    TestDatabase(const TestDatabase&) = delete;
    TestDatabase& operator=(const TestDatabase&) = delete;

    static bool PostgresAvailable();
    bool Ready() const { return m_ready; }
    TestEngine Engine() const { return m_engine; }

    // What a login screen would be given: Server, Database, and the administrator's login.
    QString Server() const { return m_server; }
    QString Name() const { return m_name; }
    QString AdminUser() const { return m_adminUser; }
    QString AdminPassword() const { return m_adminPassword; }

    // Adds a login that can connect (embedded: a hashed login row; PostgreSQL: a login
    // role with the grants an operator needs, Database::SetServerLogin). PostgreSQL roles
    // belong to the whole server, which tests running at the same time share: give each
    // test login names of its own.
    void AddLogin(const QString& name, const QString& password);
    // Database::Connect as the given login; reconnects as the administrator with no args.
    bool ConnectAs(const QString& user, const QString& password) const;
    bool ConnectAsAdmin() const;

    // The test's own connection to the same database, for arranging rows.
    QSqlDatabase Admin() const;
    // Runs a statement there (throws RecordError); values bind to "?" markers.
    void Exec(const QString& sql, const QVariantList& values = {}) const;
    // Runs an INSERT there and returns the new row's key (column key of the table).
    int Insert(const QString& table, const QString& key, const QString& columns,
               const QVariantList& values) const;
    // The first column of the first row of a query there (invalid when none).
    QVariant Scalar(const QString& sql, const QVariantList& values = {}) const;
    // The first column of every row of a query there, as texts, in the query's order.
    QStringList Strings(const QString& sql, const QVariantList& values = {}) const;

private:
    TestEngine m_engine;
    bool m_ready = false;
    QString m_server;
    QString m_name;
    QString m_adminUser;
    QString m_adminPassword;
    QString m_adminConnection;
    std::unique_ptr<QTemporaryDir> m_folder;
};
