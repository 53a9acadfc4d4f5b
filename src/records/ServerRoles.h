#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVector>

// The group roles of a plant database on a PostgreSQL server: what a login may do there
// is what its roles may, so a right holds for psql as it holds for the program's buttons.
// Every login of a station is a member of the station role (the work of every operator);
// a user's right adds the role of that right; the dispatcher's login has the labels role
// only, which reads. This table is the one place that says which role may write what
// (docs/admin.md, "Roles on a server"); the migration that brought the roles, the logins
// that tolvane-admin makes and its grant and revoke all follow it.
namespace ServerRoles {

// One privilege of a role on one table, view or function: "INSERT ON container",
// "UPDATE (LastRetag) ON stationretag", "EXECUTE ON FUNCTION dbo.udfuserdefstring(text,
// integer, text)". sinceVersion: the schema version that grants it.
struct Grant {
    QString privilege;
    int sinceVersion;
};

struct RoleDef {
    // The role is "<suffix>@<database>" ("station@tolvane"): roles belong to the whole
    // server, and no login is named so.
    QString suffix;
    QString right;  // the application right whose holders get it; empty for none
    QVector<Grant> grants;
    bool readsEverything = false;  // SELECT on every table and view of the schema
};

// The schema version that brought the roles.
constexpr int kRolesVersion = 8;

const QVector<RoleDef>& Roles();
const RoleDef& Station();
const RoleDef& Labels();
// The role of an application right; null for a right that allows nothing at the server
// beyond the station's work.
const RoleDef* OfRight(const QString& right);

// The statements (PostgreSQL) that a schema version runs for the roles: at kRolesVersion
// the roles are made, every existing login becomes a member of the station role and of
// the roles of its user's rights (and loses the grants it had of its own), and the users
// table lets a login change its own user's password only; at any version the privileges
// of that version are granted.
QStringList MigrationStatements(int version);

// The role's name in the database of the connection, quoted as an identifier.
QString QuotedName(QSqlDatabase db, const RoleDef& role);

// Makes the login's membership in the roles of rights match what its application user
// holds (an administrator, and "sa" without a user, hold every right). Throws RecordError.
void MatchRightRoles(QSqlDatabase db, const QString& loginName);

}  // namespace ServerRoles
