/*
 * Creates an empty PostgreSQL database for one test on the server named by the TOLVANE_TEST_PG*
 * variables, optionally owned by a new login role, and drops it when the object is destroyed.
 * OnServer carries every statement: it opens a short-lived superuser connection under a fresh
 * name, runs a lambda on it, and closes it again, so no connection outlives a call. The
 * constructor runs on the postgres maintenance database. Exec and Scalar run on the created
 * database, and Arguments hands its name m_name to the tool under test.
 */
#include "ServerTarget.h"

#include "Database.h"
#include "RecordError.h"

#include <QSqlQuery>
#include <QUuid>

namespace {

// Runs the action on a connection of the server's superuser to the database, then closes it.
template <typename Action>
auto OnServer(const ServerTarget& target, const QString& database, Action&& action) {
    const QString connection = ServerTarget::UniqueName(QStringLiteral("admin_test_"));
    const ConnectOutcome opened = Database::OpenConnection(
        connection, target.Server(), database, qEnvironmentVariable("TOLVANE_TEST_PGUSER"),
        qEnvironmentVariable("TOLVANE_TEST_PGPASSWORD"));
    if (!opened) {
        throw RecordError(QStringLiteral("The test server cannot be reached: ") + opened.Reason());
    }
    // After a successful open, the connection is closed on every exit, including when the action
    // throws. The action's result is built before this destructor runs.
    struct Closer {
        QString name;
        ~Closer() { Database::CloseConnection(name); }
    } closer{connection};
    return action(Database::Connection(connection));
}

}  // namespace

QString ServerTarget::UniqueName(const QString& prefix) {
    // Id128 gives 32 hex digits with no braces or dashes, and the first 12 are kept. So the prefix
    // "tolvane_adm_" yields a 24-character name.
    return prefix + QUuid::createUuid().toString(QUuid::Id128).left(12);
}

ServerTarget::ServerTarget() : ServerTarget(PlantAdministrator{}) {}

ServerTarget::ServerTarget(const PlantAdministrator& administrator)
    : m_administrator(administrator) {
    if (qEnvironmentVariableIsEmpty("TOLVANE_TEST_PGHOST") ||
        qEnvironmentVariableIsEmpty("TOLVANE_TEST_PGPORT") ||
        qEnvironmentVariableIsEmpty("TOLVANE_TEST_PGUSER")) {
        // Without host, port or superuser, the object stays not ready with an empty name, and the
        // destructor drops nothing.
        return;
    }
    m_name = UniqueName(QStringLiteral("tolvane_adm_"));
    OnServer(*this, QStringLiteral("postgres"), [this](QSqlDatabase db) {
        QString owner;
        if (!m_administrator.role.isEmpty()) {
            QSqlQuery create = Database::Execute(
                db,
                QStringLiteral("SELECT format('CREATE ROLE %I LOGIN CREATEROLE PASSWORD %L', "
                               "CAST(? AS text), CAST(? AS text))"),
                {m_administrator.role, m_administrator.password});
            create.next();
            Database::Execute(db, create.value(0).toString()).finish();
            owner = QStringLiteral(" OWNER \"%1\"").arg(m_administrator.role);
        }
        // A chosen encoding may differ from template1's, so template0 is used as the template. The
        // generated name is inserted without quotes, while the owner role is double-quoted.
        Database::Execute(db, QStringLiteral("CREATE DATABASE %1%2 TEMPLATE template0 ENCODING "
                                             "'UTF8'")
                                  .arg(m_name, owner))
            .finish();
    });
    // Reached only when every statement succeeded, because a throw leaves the constructor before
    // this line.
    m_ready = true;
}

ServerTarget::~ServerTarget() {
    if (!m_ready) {
        return;
    }
    try {
        // WITH (FORCE) ends sessions still attached to the database, so they do not block the
        // drop.
        OnServer(*this, QStringLiteral("postgres"), [this](QSqlDatabase db) {
            QSqlQuery(db).exec(
                QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_name));
        });
    } catch (const RecordError&) {
        // the cluster is thrown away by the test script anyway
    }
}

QString ServerTarget::Server() const {
    return qEnvironmentVariable("TOLVANE_TEST_PGHOST") + u':' +
           qEnvironmentVariable("TOLVANE_TEST_PGPORT");
}

QString ServerTarget::AdminRole() const {
    // Without a plant role, the superuser from the environment is the administrator.
    return m_administrator.role.isEmpty() ? qEnvironmentVariable("TOLVANE_TEST_PGUSER")
                                          : m_administrator.role;
}

QString ServerTarget::AdminPassword() const {
    return m_administrator.role.isEmpty() ? qEnvironmentVariable("TOLVANE_TEST_PGPASSWORD")
                                          : m_administrator.password;
}

QStringList ServerTarget::Arguments() const {
    return {QStringLiteral("--server"), Server(),   QStringLiteral("--database"), m_name,
            QStringLiteral("--admin"),  AdminRole()};
}

void ServerTarget::Exec(const QString& sql, const QVariantList& values) const {
    // Unlike the constructor, this runs on the test's own database rather than on postgres.
    OnServer(*this, m_name, [&](QSqlDatabase db) { Database::Execute(db, sql, values).finish(); });
}

QVariant ServerTarget::Scalar(const QString& sql, const QVariantList& values) const {
    return OnServer(*this, m_name, [&](QSqlDatabase db) {
        QSqlQuery query = Database::Execute(db, sql, values);
        return query.next() ? query.value(0) : QVariant();
    });
}

ConnectOutcome ServerTarget::CanLogin(const QString& login, const QString& password) const {
    // A fixed connection name is opened and closed at once. Only the outcome, with its reason, is
    // kept.
    const QString connection = QStringLiteral("admin-test-server-login");
    const ConnectOutcome opened =
        Database::OpenConnection(connection, Server(), m_name, login, password);
    Database::CloseConnection(connection);
    return opened;
}
