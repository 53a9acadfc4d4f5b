#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

// An empty database of its own on the test's PostgreSQL server (TOLVANE_TEST_PG*), for
// tolvane-admin to work on as the server's administrator; dropped at the end. Ready() is
// false when the variables are absent: GTEST_SKIP then.
class ServerTarget {
public:
    ServerTarget();
    ~ServerTarget();
    ServerTarget(const ServerTarget&) = delete;
    ServerTarget& operator=(const ServerTarget&) = delete;

    bool Ready() const { return m_ready; }
    QString Server() const;  // host:port
    QString Name() const { return m_name; }
    QString AdminRole() const;
    QString AdminPassword() const;

    // --server HOST:PORT --database NAME --admin ROLE
    QStringList Arguments() const;
    // The administrator's password line that tolvane-admin reads first.
    QByteArray AdminLine() const { return AdminPassword().toUtf8() + '\n'; }

    // Runs a statement on the database as the administrator (throws RecordError).
    void Exec(const QString& sql, const QVariantList& values = {}) const;
    // The first column of the first row of a query there (invalid when none).
    QVariant Scalar(const QString& sql, const QVariantList& values = {}) const;

    // Whether the login opens a connection to the database through the record library.
    bool CanLogin(const QString& login, const QString& password) const;

    // A name no other test uses (roles belong to the whole server).
    static QString UniqueName(const QString& prefix);

private:
    bool m_ready = false;
    QString m_name;
};
