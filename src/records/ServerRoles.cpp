#include "ServerRoles.h"

#include "Database.h"
#include "Schema.h"

#include <QSqlQuery>

namespace ServerRoles {
namespace {

constexpr int v = kRolesVersion;

QVector<RoleDef> BuildRoles() {
    QVector<RoleDef> roles;
    // Every operator's work: reading the plant, creating cases (printing), the scan log and
    // the job log, a station's retag number, a grade's label data (the print screen's
    // Save), the user's own password (one row only: the users table's policy), and the
    // commands of Grade Cases and Case Profile that the program lets every user run.
    roles.append({QStringLiteral("station"),
                  QString(),
                  {{QStringLiteral("INSERT ON container"), v},
                   {QStringLiteral("INSERT ON casescanlog"), v},
                   {QStringLiteral("INSERT ON labeljoblog"), v},
                   {QStringLiteral("INSERT, UPDATE (LastRetag) ON stationretag"), v},
                   {QStringLiteral("UPDATE (PrizedCompanyCode, PrizedGradeCode, LabelFormatFile, "
                                   "FirstCaseNo) ON grade"),
                    v},
                   {QStringLiteral("UPDATE (Password) ON users"), v},
                   {QStringLiteral("INSERT, DELETE, UPDATE (DefaultFlag) ON gradecase"), v},
                   {QStringLiteral("INSERT, UPDATE ON containerprofile"), v},
                   {QStringLiteral("INSERT, UPDATE, DELETE ON uomconversion"), v},
                   {QStringLiteral("USAGE, SELECT ON ALL SEQUENCES IN SCHEMA public"), v},
                   {QStringLiteral("EXECUTE ON ALL FUNCTIONS IN SCHEMA dbo"), v}},
                  true});
    // Grade Cases' Update: the grade's cases in inventory take a profile and its weights.
    roles.append({QStringLiteral("update_grade_cases"),
                  QStringLiteral("Can Update Grade Cases"),
                  {{QStringLiteral("UPDATE (ContainerProfileId, GrossWeight, TareWeight, "
                                   "NetWeight, AdjustedNetWeight) ON container"),
                    v}}});
    // Run Planning: runs and their grades, any status, and the prizing headers that follow
    // a run's status (the office may set a run prizing or done too).
    roles.append({QStringLiteral("plan_runs"),
                  QStringLiteral("Can Plan Runs"),
                  {{QStringLiteral("INSERT, UPDATE, DELETE ON productionrun"), v},
                   {QStringLiteral("INSERT, DELETE, UPDATE (ProductionRunId, GradeId, StationId, "
                                   "PrizingState) ON prizedheader"),
                    v},
                   {QStringLiteral("INSERT, UPDATE, DELETE ON prizedheaderstage"), v}}});
    // The supervisor at the board: a released run starts prizing at the station (its
    // status and change counter, a prizing header per included grade, the stages pointed
    // at them), a prizing run is finished.
    roles.append({QStringLiteral("start_prizing"),
                  QStringLiteral("Can Start Prizing"),
                  {{QStringLiteral("UPDATE (PrizingStatus, RowVersion, ChangedBy, ChangedTime) ON "
                                   "productionrun"),
                    v},
                   {QStringLiteral("INSERT, UPDATE (PrizingState, StationId) ON prizedheader"), v},
                   {QStringLiteral("UPDATE (PrizedHeaderId) ON prizedheaderstage"), v}}});
    // The label dispatcher: the label views, the tables they name (also read by the views'
    // function, which runs with the reader's rights), and the production settings (the
    // guide's check label).
    roles.append(
        {QStringLiteral("labels"),
         QString(),
         {{QStringLiteral("SELECT ON vprizedcaselabel, vprizinggrade, container, grade, "
                          "company, containerprofile, unitofmeasure, station, "
                          "prizedheaderstage, productionrun, gradetype, "
                          "userdefinedstring, productionsettings, schemaversion"),
           v},
          {QStringLiteral("EXECUTE ON FUNCTION dbo.udfuserdefstring(text, integer, text)"), v}}});
    return roles;
}

// A block run on the server that names the role "<suffix>@<database>" r.
QString WithRole(const RoleDef& role, const QString& body,
                 const QString& declarations = QString()) {
    return QStringLiteral(
               "DO $role$ DECLARE r text := '%1@' || current_database(); %2 BEGIN %3 "
               "END $role$")
        .arg(role.suffix, declarations, body);
}

QString GrantTo(const QString& privilege) {
    return QStringLiteral("EXECUTE format('GRANT %1 TO %I', r);").arg(privilege);
}

QString CreateRoles() {
    QString body;
    for (const RoleDef& role : Roles()) {
        body += QStringLiteral(
                    "IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = '%1@' || "
                    "current_database()) THEN EXECUTE format('CREATE ROLE %I NOLOGIN', '%1@' || "
                    "current_database()); END IF; ")
                    .arg(role.suffix);
    }
    return QStringLiteral("DO $roles$ BEGIN %1 END $roles$").arg(body);
}

// Whether a login's application user holds a right, as the program decides (Permissions):
// an administrator holds every right, and so does "sa" without a user record.
QString HoldsRightFunction() {
    return QStringLiteral(
        "CREATE OR REPLACE FUNCTION public.tolvane_holds_right(p_login text, p_right text) "
        "RETURNS boolean LANGUAGE sql STABLE AS $fn$ "
        "SELECT EXISTS (SELECT 1 FROM public.users u WHERE u.UserName = "
        "CAST(p_login AS public.citext) AND (CAST(u.AdministratorFlag AS text) = 'Y' OR "
        "EXISTS (SELECT 1 FROM public.userrights ur JOIN public.rights g ON g.RightId = "
        "ur.RightId WHERE ur.UserId = u.UserId AND g.RightName = CAST(p_right AS "
        "public.citext)))) OR (p_login = 'sa' AND NOT EXISTS (SELECT 1 FROM public.users u "
        "WHERE u.UserName = CAST(p_login AS public.citext))) $fn$");
}

// The logins made before the roles were granted the tables themselves; each becomes a
// member of the station role instead (and of the roles of its rights, below).
QString ConvertLogins() {
    return WithRole(
        Station(),
        QStringLiteral(
            "FOR login IN SELECT DISTINCT pg_get_userbyid(a.grantee) AS name FROM pg_class c, "
            "aclexplode(c.relacl) a WHERE c.oid = to_regclass('public.container') AND "
            "a.privilege_type = 'INSERT' AND a.grantee <> c.relowner AND a.grantee <> 0 LOOP "
            "EXECUTE format('REVOKE ALL ON ALL TABLES IN SCHEMA public FROM %I', login.name); "
            "EXECUTE format('REVOKE ALL ON ALL SEQUENCES IN SCHEMA public FROM %I', "
            "login.name); "
            "EXECUTE format('GRANT %I TO %I', r, login.name); END LOOP;"),
        QStringLiteral("login record;"));
}

QString GiveRightRoles(const RoleDef& role) {
    return QStringLiteral(
               "DO $rights$ DECLARE login record; BEGIN FOR login IN SELECT m.rolname FROM "
               "pg_auth_members a JOIN pg_roles g ON g.oid = a.roleid JOIN pg_roles m ON m.oid "
               "= a.member WHERE g.rolname = '%1@' || current_database() LOOP IF "
               "public.tolvane_holds_right(login.rolname, '%2') THEN EXECUTE format('GRANT %I "
               "TO %I', '%3@' || current_database(), login.rolname); END IF; END LOOP; END "
               "$rights$")
        .arg(Station().suffix, QString(role.right).replace(u'\'', QStringLiteral("''")),
             role.suffix);
}

// A login may change the stored password of its own user only.
QStringList OwnPasswordOnly() {
    const QString own =
        QStringLiteral("(UserName = CAST(CAST(current_user AS text) AS public.citext))");
    return {QStringLiteral("ALTER TABLE users ENABLE ROW LEVEL SECURITY"),
            QStringLiteral("CREATE POLICY users_read ON users FOR SELECT USING (true)"),
            QStringLiteral("CREATE POLICY users_own_password ON users FOR UPDATE USING %1 WITH "
                           "CHECK %1")
                .arg(own)};
}

// Everything the role reads and writes from this version on.
QString GrantsOf(const RoleDef& role, int version) {
    QString body;
    if (version == kRolesVersion) {
        body += QStringLiteral(
            "EXECUTE format('GRANT CONNECT ON DATABASE %I TO %I', current_database(), r); ");
        body += GrantTo(QStringLiteral("USAGE ON SCHEMA public, dbo"));
    }
    if (role.readsEverything) {
        QStringList relations;
        for (const TableDef& table : Schema::Tables()) {
            const bool brought = version == kRolesVersion ? table.sinceVersion <= version
                                                          : table.sinceVersion == version;
            if (brought && !table.embeddedOnly) {
                relations << table.name;
            }
        }
        for (const ViewDef& view : Schema::Views()) {
            if (version == kRolesVersion) {  // a view redefined later keeps its grants
                relations << view.name;
            }
        }
        if (version == kRolesVersion) {
            relations << QStringLiteral("schemaversion");
        }
        if (!relations.isEmpty()) {
            body += GrantTo(QStringLiteral("SELECT ON ") + relations.join(QStringLiteral(", ")));
        }
    }
    for (const Grant& grant : role.grants) {
        if (grant.sinceVersion == version) {
            body += GrantTo(grant.privilege);
        }
    }
    return body.isEmpty() ? QString() : WithRole(role, body);
}

}  // namespace

const QVector<RoleDef>& Roles() {
    static const QVector<RoleDef> roles = BuildRoles();
    return roles;
}

const RoleDef& Station() {
    return Roles().first();
}

const RoleDef& Labels() {
    return Roles().last();
}

const RoleDef* OfRight(const QString& right) {
    for (const RoleDef& role : Roles()) {
        if (!role.right.isEmpty() && role.right.compare(right, Qt::CaseInsensitive) == 0) {
            return &role;
        }
    }
    return nullptr;
}

QStringList MigrationStatements(int version) {
    QStringList statements;
    if (version < kRolesVersion) {
        return statements;
    }
    if (version == kRolesVersion) {
        statements << CreateRoles() << ConvertLogins() << OwnPasswordOnly() << HoldsRightFunction();
        for (const RoleDef& role : Roles()) {
            if (!role.right.isEmpty()) {
                statements << GiveRightRoles(role);
            }
        }
    }
    for (const RoleDef& role : Roles()) {
        const QString grants = GrantsOf(role, version);
        if (!grants.isEmpty()) {
            statements << grants;
        }
    }
    return statements;
}

QString QuotedName(QSqlDatabase db, const RoleDef& role) {
    QSqlQuery query = Database::Execute(
        db, QStringLiteral("SELECT format('%I', CAST(? AS text) || '@' || current_database())"),
        {role.suffix}, QStringLiteral("The Roles Of The Database Cannot Be Named"));
    query.next();
    return query.value(0).toString();
}

void MatchRightRoles(QSqlDatabase db, const QString& loginName) {
    const QString context =
        QStringLiteral("The Rights Of The Login %1 Cannot Be Given").arg(loginName);
    QSqlQuery quoted = Database::Execute(db, QStringLiteral("SELECT format('%I', CAST(? AS text))"),
                                         {loginName}, context);
    quoted.next();
    const QString login = quoted.value(0).toString();
    quoted.finish();
    for (const RoleDef& role : Roles()) {
        if (role.right.isEmpty()) {
            continue;
        }
        QSqlQuery holds = Database::Execute(
            db,
            QStringLiteral("SELECT public.tolvane_holds_right(?, ?), EXISTS (SELECT 1 FROM "
                           "pg_auth_members a JOIN pg_roles g ON g.oid = a.roleid JOIN pg_roles "
                           "m ON m.oid = a.member WHERE g.rolname = CAST(? AS text) || '@' || "
                           "current_database() AND m.rolname = ?)"),
            {loginName, role.right, role.suffix, loginName}, context);
        holds.next();
        const bool held = holds.value(0).toBool();
        const bool member = holds.value(1).toBool();
        holds.finish();
        if (held == member) {
            continue;
        }
        const QString name = QuotedName(db, role);
        Database::Execute(db,
                          held ? QStringLiteral("GRANT %1 TO %2").arg(name, login)
                               : QStringLiteral("REVOKE %1 FROM %2").arg(name, login),
                          {}, context)
            .finish();
    }
}

}  // namespace ServerRoles
