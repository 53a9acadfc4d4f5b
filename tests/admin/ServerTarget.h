#pragma once

#include "ConnectOutcome.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

// An empty database of its own on the test's PostgreSQL server (TOLVANE_TEST_PG*), for
// tolvane-admin to work on as its administrator; dropped at the end. Ready() is false
// when the variables are absent: GTEST_SKIP then.
class ServerTarget {
public:
    // The administrator is the server's superuser; or, with a plant administrator, a new
    // role of that name that may create roles and owns the database, as a plant sets up.
    struct PlantAdministrator {
        QString role;
        QString password;
    };
    ServerTarget();
    explicit ServerTarget(const PlantAdministrator& administrator);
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

    // Runs a statement on the database as the server's superuser (throws RecordError).
    void Exec(const QString& sql, const QVariantList& values = {}) const;
    // The first column of the first row of a query there (invalid when none).
    QVariant Scalar(const QString& sql, const QVariantList& values = {}) const;

    // Whether the login opens a connection to the database through the record library, and
    // why not.
    ConnectOutcome CanLogin(const QString& login, const QString& password) const;

    // A name no other test uses (roles belong to the whole server).
    static QString UniqueName(const QString& prefix);

private:
    bool m_ready = false;
    QString m_name;
    PlantAdministrator m_administrator;
};
