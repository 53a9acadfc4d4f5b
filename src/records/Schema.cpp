#include "Schema.h"

#include "Database.h"
#include "RecordError.h"
#include "SchemaViews.h"
#include "ServerRoles.h"
#include "Transaction.h"

#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>

namespace {

ColumnDef Int(const char* name, int value = 0) {
    return {QString::fromLatin1(name), FieldType::Int, value};
}
ColumnDef Dbl(const char* name) {
    return {QString::fromLatin1(name), FieldType::Double, 0.0};
}
ColumnDef Txt(const char* name, const char* value = "") {
    return {QString::fromLatin1(name), FieldType::Text, QString::fromLatin1(value)};
}
ColumnDef Flag(const char* name, const char* value) {
    return Txt(name, value);
}
ColumnDef Day(const char* name) {
    return {QString::fromLatin1(name), FieldType::Date, QVariant()};
}
ColumnDef Stamp(const char* name) {
    return {QString::fromLatin1(name), FieldType::DateTime, QVariant()};
}

QVector<TableDef> BuildTables() {
    QVector<TableDef> t;
    t.append({"company",
              "CompanyId",
              {Int("CompanyId"), Txt("CompanyCode"), Txt("CompanyName"), Flag("CorporateFlag", "N"),
               Flag("CustomerFlag", "N"), Flag("SupplierFlag", "N"), Flag("DeletedFlag", "N")},
              {{"ix_company_code", {"CompanyCode"}, false}}});
    t.append({"locationtype",
              "LocationTypeId",
              {Int("LocationTypeId"), Txt("Description"), Int("SortSequence")},
              {}});
    t.append({"location",
              "LocationId",
              {Int("LocationId"), Txt("LocationCode"), Txt("LocationName"), Int("LocationTypeId"),
               Int("CompanyId"), Txt("Address"), Txt("City"), Txt("ProvinceState"),
               Txt("PostalCodezip"), Txt("Country"), Flag("DeletedFlag", "N")},
              {{"ix_location_code", {"LocationCode", "LocationTypeId"}, false}}});
    t.append({"unitofmeasure",
              "UomId",
              {Int("UomId"), Txt("UomCode"), Txt("UomDescription"), Int("SortSequence")},
              {{"ux_unitofmeasure_code", {"UomCode"}, true}}});
    t.append({"containerprofile",
              "ContainerProfileId",
              {Int("ContainerProfileId"), Dbl("GrossWeight"), Dbl("TareWeight"), Dbl("NetWeight"),
               Int("WeightUomId"), Flag("DeletedFlag", "N"), Txt("ProfileCode").Since(5)},
              {}});
    t.append(
        {"uomconversion",
         "UomConversionId",
         {Int("UomConversionId"), Int("FromID"), Int("ToID")},
         {{"ix_uomconversion_from", {"FromID"}, false}, {"ix_uomconversion_to", {"ToID"}, false}}});
    t.append({"gradetype",
              "GradeTypeId",
              {Int("GradeTypeId"), Txt("GradeTypeCode"), Txt("GradeTypeDescription"),
               Txt("Category", "CASE"), Int("SortSequence")},
              {}});
    t.append({"grade",
              "GradeId",
              {Int("GradeId"), Txt("GradeCode"), Txt("GradeDescription"), Int("GradeTypeId"),
               Int("CompanyId"), Int("LocationId"), Int("GrowingYear"), Txt("PrizedCompanyCode"),
               Txt("PrizedGradeCode"), Txt("AltGradeCode"), Txt("LabelFormatFile"),
               Int("FirstCaseNo", 1), Flag("SampleSuppressed", "N"), Txt("JtiBatchNo"),
               Flag("ActiveFlag", "Y"), Flag("DeletedFlag", "N")},
              {{"ix_grade_prized", {"PrizedGradeCode", "PrizedCompanyCode", "GrowingYear"}, false},
               {"ix_grade_code", {"GradeCode"}, false},
               // The grade lookup's criteria (a LIKE uses no index: SQLite's is the library's
               // own, SqliteCase, and a citext LIKE on PostgreSQL uses none of any kind).
               {"ix_grade_company_year", {"CompanyId", "GrowingYear"}, false, 2},
               {"ix_grade_year", {"GrowingYear"}, false, 2},
               {"ix_grade_location", {"LocationId"}, false, 2}}});
    t.append(
        {"gradecase",
         "GradeCaseId",
         {Int("GradeCaseId"), Int("GradeId"), Int("ContainerProfileId"), Flag("DefaultFlag", "N")},
         {{"ux_gradecase_grade_profile", {"GradeId", "ContainerProfileId"}, true}}});
    t.append({"container",
              "ContainerId",
              {Int("ContainerId"), Int("ContainerNumber"), Int("GradeId"), Int("CompanyId"),
               Int("GrowingYear"), Int("ContainerProfileId"), Dbl("GrossWeight"), Dbl("TareWeight"),
               Dbl("NetWeight"), Dbl("AdjustedNetWeight"), Txt("ContainerStatus", "PR"),
               Int("StationId"), Int("PrizedHeaderStageId"), Int("Copies"), Day("DatePacked"),
               Txt("LotPo"), Flag("DeletedFlag", "N"), Stamp("CreatedTime")},
              {{"ux_container_grade_number", {"GradeId", "ContainerNumber"}, true},
               {"ix_container_stage", {"PrizedHeaderStageId"}, false}}});
    // Half of each page is left free, so that a grade's cases can take new weights and a
    // new status in place: PostgreSQL then writes each new row version beside the old one
    // without touching the indexes (the Update of the grade case profiles, 100,000 cases).
    t.last().storage = {{"fillfactor", "50", 3}};
    t.append({"station",
              "StationID",
              {Int("StationID"), Txt("StationCode"), Txt("StationDescription"),
               Txt("ScannerPort", "NONE"), Int("ScannerBaudRate", 9600), Txt("ScannerParity", "N"),
               Txt("ScannerDataBits", "8"), Txt("ScannerStopBits", "1"), Flag("DeletedFlag", "N")},
              {{"ix_station_code", {"StationCode"}, false}}});
    t.append({"stationretag",
              "StationRetagId",
              {Int("StationRetagId"), Int("GradeId"), Int("StationId"), Int("LastRetag")},
              {{"ux_stationretag_grade_station", {"GradeId", "StationId"}, true}}});
    t.append({"users",
              "UserId",
              {Int("UserId"), Txt("UserName"), Txt("Password"), Flag("AdministratorFlag", "N"),
               Flag("ActiveFlag", "Y")},
              {{"ux_users_name", {"UserName"}, true}}});
    t.append({"rights",
              "RightId",
              {Int("RightId"), Txt("RightName")},
              {{"ux_rights_name", {"RightName"}, true}}});
    t.append({"userrights",
              "UserRightId",
              {Int("UserRightId"), Int("UserId"), Int("RightId")},
              {{"ux_userrights_user_right", {"UserId", "RightId"}, true}}});
    t.append({"productionsettings",
              "ProductionSettingsId",
              {Int("ProductionSettingsId"), Txt("PlantName"), Txt("LabelDataSource"),
               Txt("LabelFolder"), Day("SeasonDate")},
              {}});
    t.append(
        {"productionrun",
         "ProductionRunId",
         {Int("ProductionRunId"), Day("RunDate"), Int("RunSequence"), Int("ShiftNumber"),
          Txt("CustomerCode"), Txt("RunGradeCode"), Txt("PackGradeCode"),
          Txt("PrizingStatus", "UN"), Int("CompanyId"),
          // Version 7: a change counter, and who changed the run last and when, so a
          // second office user saving the same run is refused instead of overwriting.
          Int("RowVersion").Since(7), Txt("ChangedBy").Since(7), Stamp("ChangedTime").Since(7)},
         {{"ix_productionrun_status", {"PrizingStatus", "RunSequence"}, false},
          {"ix_productionrun_date", {"RunDate", "ShiftNumber", "RunSequence"}, false, 7}}});
    t.append({"prizedheader",
              "PrizedHeaderId",
              {Int("PrizedHeaderId"), Int("ProductionRunId"), Int("GradeId"), Int("PrizingState"),
               Int("StationId")},
              {{"ix_prizedheader_grade", {"GradeId", "PrizingState"}, false}}});
    t.append(
        {"prizedheaderstage",
         "PrizedHeaderStageId",
         {Int("PrizedHeaderStageId"), Int("PrizedHeaderId"), Int("ProductionRunId"), Int("GradeId"),
          Int("ContainerProfileId"), Int("Copies", 1), Flag("IncludeFlag", "Y"),
          Txt("ShownGradeCode"), Int("StageSequence").Since(7)},  // the grade's place in its run
         {{"ix_prizedheaderstage_run", {"ProductionRunId"}, false}}});
    t.append({"casescanlog",
              "CaseScanLogId",
              {Int("CaseScanLogId"), Int("StationId"), Int("UserId"), Stamp("ScanTime"),
               Txt("ScannedText"), Txt("ResultText"), Int("GradeId"), Int("CompanyId"),
               Txt("ScannedCompanyCode"), Txt("ScannedGradeCode")},
              {}});
    t.append({"userdefinedstring",
              "UserDefinedStringId",
              {Int("UserDefinedStringId"), Txt("TableName"), Int("RecordId"), Int("Sequence"),
               Txt("StringValue")},
              {{"ix_userdefinedstring_record", {"TableName", "RecordId"}, false}}});
    // Every label job a station ran (version 6): who, where, what, and what became of it.
    t.append({"labeljoblog",
              "LabelJobLogId",
              {Int("LabelJobLogId"), Txt("JobKind"), Int("StationId"), Txt("StationCode"),
               Txt("LoginName"), Txt("PrinterName"), Txt("FormatFile"), Txt("PdfFile"),
               Int("GradeId"), Int("ProductionRunId"), Int("FirstCase"), Int("LastCase"),
               Int("Copies"), Int("Labels"), Int("PrintedBefore"), Stamp("StartedTime"),
               Stamp("EndedTime"), Txt("Result"), Txt("Reason")},
              {{"ix_labeljoblog_grade_case", {"GradeId", "FirstCase"}, false},
               {"ix_labeljoblog_started", {"StartedTime"}, false}},
              6});
    TableDef logins{"logins",
                    "LoginId",
                    {Int("LoginId"), Txt("LoginName"), Txt("PasswordHash")},
                    {{"ux_logins_name", {"LoginName"}, true}}};
    logins.embeddedOnly = true;
    t.append(logins);
    return t;
}

QString ColumnSql(const TableDef& table, const ColumnDef& column, SqlEngine engine) {
    const bool sqlite = engine == SqlEngine::Sqlite;
    if (column.name == table.key) {
        return column.name + (sqlite ? QStringLiteral(" INTEGER PRIMARY KEY")
                                     : QStringLiteral(" integer GENERATED BY DEFAULT AS "
                                                      "IDENTITY PRIMARY KEY"));
    }
    switch (column.type) {
        case FieldType::Int:
            return QStringLiteral("%1 integer NOT NULL DEFAULT %2")
                .arg(column.name)
                .arg(column.defaultValue.toInt());
        case FieldType::Double:
            return column.name + (sqlite ? QStringLiteral(" REAL NOT NULL DEFAULT 0")
                                         : QStringLiteral(" double precision NOT NULL DEFAULT 0"));
        case FieldType::Text: {
            const QString value =
                column.defaultValue.toString().replace(u'\'', QStringLiteral("''"));
            return QStringLiteral("%1 %2 NOT NULL DEFAULT '%3'")
                .arg(column.name,
                     sqlite ? QStringLiteral("TEXT COLLATE NOCASE") : QStringLiteral("citext"),
                     value);
        }
        case FieldType::Date:
            return column.name + (sqlite ? QStringLiteral(" TEXT") : QStringLiteral(" date"));
        case FieldType::DateTime:
            return column.name + (sqlite ? QStringLiteral(" TEXT") : QStringLiteral(" timestamp"));
    }
    return column.name;
}

QString IndexSql(const TableDef& table, const IndexDef& index) {
    return QStringLiteral("CREATE %1INDEX %2 ON %3 (%4)")
        .arg(index.unique ? QStringLiteral("UNIQUE ") : QString(), index.name, table.name,
             index.columns.join(u", "));
}

// The storage parameters of a table on PostgreSQL that a version sets ("fillfactor =
// 50, ..."): those of exactly that version, or of that version and older ones.
QString StorageSql(const TableDef& table, SqlEngine engine, int version, bool andOlder) {
    QStringList parameters;
    if (engine == SqlEngine::Postgres) {
        for (const StorageParameterDef& parameter : table.storage) {
            if (parameter.sinceVersion == version ||
                (andOlder && parameter.sinceVersion < version)) {
                parameters << parameter.name + QStringLiteral(" = ") + parameter.value;
            }
        }
    }
    return parameters.join(u", ");
}

// The table as the given version has it: its columns, indexes and storage parameters of
// that version or older.
QStringList TableDdl(const TableDef& table, SqlEngine engine, int version) {
    QStringList columns;
    for (const ColumnDef& column : table.columns) {
        if (column.sinceVersion <= version) {
            columns << ColumnSql(table, column, engine);
        }
    }
    QString create = QStringLiteral("CREATE TABLE %1 (%2)").arg(table.name, columns.join(u", "));
    const QString storage = StorageSql(table, engine, version, true);
    if (!storage.isEmpty()) {
        create += QStringLiteral(" WITH (%1)").arg(storage);
    }
    QStringList ddl{create};
    for (const IndexDef& index : table.indexes) {
        if (index.sinceVersion <= version) {
            ddl << IndexSql(table, index);
        }
    }
    return ddl;
}

// What a version adds to a table that an older version created.
QStringList TableChanges(const TableDef& table, SqlEngine engine, int version) {
    QStringList ddl;
    for (const ColumnDef& column : table.columns) {
        if (column.sinceVersion == version) {
            ddl << QStringLiteral("ALTER TABLE %1 ADD COLUMN %2")
                       .arg(table.name, ColumnSql(table, column, engine));
        }
    }
    for (const IndexDef& index : table.indexes) {
        if (index.sinceVersion == version) {
            ddl << IndexSql(table, index);
        }
    }
    const QString storage = StorageSql(table, engine, version, false);
    if (!storage.isEmpty()) {
        ddl << QStringLiteral("ALTER TABLE %1 SET (%2)").arg(table.name, storage);
    }
    return ddl;
}

QStringList FunctionDdl(SqlEngine engine) {
    if (engine == SqlEngine::Sqlite) {
        return {};  // udfuserdefstring is registered on every connection (Database.cpp)
    }
    return {QStringLiteral("CREATE SCHEMA IF NOT EXISTS dbo"),
            QStringLiteral(
                "CREATE OR REPLACE FUNCTION dbo.udfuserdefstring(p_table text, p_id integer, "
                "p_separator text) RETURNS text LANGUAGE sql STABLE AS $fn$ "
                "SELECT COALESCE(string_agg(u.StringValue::text, p_separator ORDER BY u.Sequence, "
                "u.UserDefinedStringId), '') FROM public.userdefinedstring u "
                "WHERE u.TableName = p_table::public.citext AND u.RecordId = p_id $fn$")};
}

QString ViewColumnList(const ViewDef& view) {
    QStringList names;
    for (const ViewColumnDef& column : view.columns) {
        names << column.name;
    }
    return names.join(u", ");
}

QString CreateView(const ViewDef& view, SqlEngine engine) {
    return QStringLiteral("CREATE VIEW %1 (%2) AS %3")
        .arg(view.name, ViewColumnList(view), view.Select(engine));
}

// A view (re)defined by a version after the first replaces the older view of that name.
// On PostgreSQL the new view is given the grants of the old one, so the logins keep
// reading it (Database::SetServerLogin granted them the views that existed then). A view
// new in its version is not dropped first: DROP VIEW IF EXISTS would have the server send
// a notice that tolvane-admin create shows on the console.
QStringList ViewDdl(const ViewDef& view, SqlEngine engine, int version) {
    if (version == 1) {
        return {CreateView(view, engine)};
    }
    if (engine == SqlEngine::Sqlite) {
        return {QStringLiteral("DROP VIEW IF EXISTS %1").arg(view.name), CreateView(view, engine)};
    }
    return {QStringLiteral(
                "DO $view$ DECLARE old_acl aclitem[]; old_grant record; BEGIN "
                "SELECT c.relacl INTO old_acl FROM pg_class c "
                "WHERE c.oid = to_regclass('public.%1'); "
                "IF to_regclass('public.%1') IS NOT NULL THEN "
                "DROP VIEW %1; END IF; %2; "
                "FOR old_grant IN SELECT a.privilege_type, a.grantee FROM aclexplode(old_acl) a "
                "LOOP EXECUTE format('GRANT %s ON %1 TO %s', old_grant.privilege_type, "
                "CASE WHEN old_grant.grantee = 0 THEN 'PUBLIC' "
                "ELSE quote_ident(pg_get_userbyid(old_grant.grantee)) END); "
                "END LOOP; END $view$")
                .arg(view.name, CreateView(view, engine))};
}

// Before the roles (ServerRoles::kRolesVersion), the logins of a server were granted every
// table there was when they were made; a table that a later version created was granted
// the same way to every role that may write the plant's cases. From the roles on, the
// role table grants each new table.
QString NewTableGrants(const TableDef& table) {
    return QStringLiteral(
               "DO $grant$ DECLARE writer record; BEGIN "
               "FOR writer IN SELECT DISTINCT a.grantee FROM pg_class c, aclexplode(c.relacl) a "
               "WHERE c.oid = to_regclass('public.container') AND a.privilege_type = 'INSERT' "
               "AND a.grantee <> c.relowner LOOP "
               "EXECUTE format('GRANT SELECT, INSERT, UPDATE, DELETE ON %1 TO %s', "
               "CASE WHEN writer.grantee = 0 THEN 'PUBLIC' "
               "ELSE quote_ident(pg_get_userbyid(writer.grantee)) END); "
               "END LOOP; END $grant$")
        .arg(table.name);
}

// On a server a grade has one default case profile at most, whoever writes: the program's
// commands keep it so (Set Default changes the flags of the grade in one statement, which
// the rule checks at its end), and an operator's own statement that would give a grade a
// second default is refused. A grade that has more than one already keeps its oldest.
QStringList OneDefaultProfilePerGrade() {
    return {QStringLiteral("UPDATE gradecase g SET DefaultFlag = 'N' WHERE g.DefaultFlag = 'Y' "
                           "AND EXISTS (SELECT 1 FROM gradecase o WHERE o.GradeId = g.GradeId "
                           "AND o.DefaultFlag = 'Y' AND o.GradeCaseId < g.GradeCaseId)"),
            QStringLiteral("ALTER TABLE gradecase ADD CONSTRAINT gradecase_one_default EXCLUDE "
                           "USING btree (GradeId WITH =) WHERE (DefaultFlag = 'Y') DEFERRABLE")};
}

// The version that rebuilds, on SQLite, the indexes ordered by NOCASE, once NOCASE folds
// every letter (SqliteCase) rather than A-Z only.
constexpr int kUnicodeCaseVersion = 4;

// The version that brings run planning and its two rights. A right the rights table does
// not name cannot be checked (HasPermission tells so), so every database names them.
constexpr int kRunPlanningVersion = 7;

QStringList RunPlanningRights() {
    QStringList statements;
    for (const char* right : {"Can Plan Runs", "Can Start Prizing"}) {
        statements << QStringLiteral(
                          "INSERT INTO rights (RightName) SELECT '%1' WHERE NOT EXISTS "
                          "(SELECT 1 FROM rights WHERE RightName = '%1')")
                          .arg(QString::fromLatin1(right));
    }
    return statements;
}

int HighestVersion() {
    int highest = std::max(kRunPlanningVersion, ServerRoles::kRolesVersion);
    for (const TableDef& table : Schema::Tables()) {
        highest = std::max(highest, table.sinceVersion);
        for (const ColumnDef& column : table.columns) {
            highest = std::max(highest, column.sinceVersion);
        }
        for (const IndexDef& index : table.indexes) {
            highest = std::max(highest, index.sinceVersion);
        }
        for (const StorageParameterDef& parameter : table.storage) {
            highest = std::max(highest, parameter.sinceVersion);
        }
    }
    for (const ViewDef& view : Schema::Views()) {
        highest = std::max(highest, view.sinceVersion);
    }
    return highest;
}

}  // namespace

QString ViewColumnDef::ColumnReadBy(const QString& source) {
    static const QRegularExpression columnName(
        QStringLiteral("^(?:[A-Za-z_][A-Za-z0-9_]*\\.)?([A-Za-z_][A-Za-z0-9_]*)$"));
    return columnName.match(source).captured(1);
}

QVector<ColumnDef> ViewDef::Fields() const {
    QVector<ColumnDef> fields;
    for (const ViewColumnDef& column : columns) {
        fields.append({column.name, column.type, QVariant()});
    }
    return fields;
}

QString ViewDef::Select(SqlEngine engine) const {
    QStringList selectList;
    for (const ViewColumnDef& column : columns) {
        const QString& source = column.Source(engine);
        selectList << (ViewColumnDef::ColumnReadBy(source) == column.name
                           ? source
                           : source + QStringLiteral(" AS ") + column.name);
    }
    return QStringLiteral("SELECT %1 %2").arg(selectList.join(u", "), from);
}

namespace Schema {

const QVector<TableDef>& Tables() {
    static const QVector<TableDef> tables = BuildTables();
    return tables;
}

const QVector<ViewDef>& Views() {
    static const QVector<ViewDef> views = DescribeViews();
    return views;
}

const TableDef* FindTable(const QString& name) {
    for (const TableDef& table : Tables()) {
        if (table.name.compare(name, Qt::CaseInsensitive) == 0) {
            return &table;
        }
    }
    return nullptr;
}

const ViewDef* FindView(const QString& name) {
    for (const ViewDef& view : Views()) {
        if (view.name.compare(name, Qt::CaseInsensitive) == 0) {
            return &view;
        }
    }
    return nullptr;
}

int LatestVersion() {
    static const int latest = HighestVersion();
    return latest;
}

SqlEngine EngineOf(const QSqlDatabase& db) {
    return db.driverName() == u"QPSQL" ? SqlEngine::Postgres : SqlEngine::Sqlite;
}

QStringList SchemaChanges(const QVector<TableDef>& tables, const QVector<ViewDef>& views,
                          int version, SqlEngine engine) {
    const auto onEngine = [engine](const TableDef& table) {
        return engine == SqlEngine::Sqlite || !table.embeddedOnly;
    };
    QStringList statements;
    for (const TableDef& table : tables) {
        if (table.sinceVersion == version && onEngine(table)) {
            statements << TableDdl(table, engine, version);
        }
    }
    for (const TableDef& table : tables) {
        if (table.sinceVersion < version && onEngine(table)) {
            statements << TableChanges(table, engine, version);
        }
    }
    for (const ViewDef& view : views) {
        if (view.sinceVersion == version) {
            statements << ViewDdl(view, engine, version);
        }
    }
    return statements;
}

QStringList MigrationStatements(int version, SqlEngine engine) {
    if (version < 1 || version > LatestVersion()) {
        return {};
    }
    QStringList statements;
    if (version == 1 && engine == SqlEngine::Postgres) {
        statements << QStringLiteral("CREATE EXTENSION IF NOT EXISTS citext");
    }
    statements << SchemaChanges(Tables(), Views(), version, engine);
    if (version == 1) {
        statements << FunctionDdl(engine);
    }
    if (version > 1 && version < ServerRoles::kRolesVersion && engine == SqlEngine::Postgres) {
        for (const TableDef& table : Tables()) {
            if (table.sinceVersion == version && !table.embeddedOnly) {
                statements << NewTableGrants(table);
            }
        }
    }
    if (engine == SqlEngine::Postgres) {
        if (version == ServerRoles::kRolesVersion) {
            statements << OneDefaultProfilePerGrade();
        }
        statements << ServerRoles::MigrationStatements(version);
    }
    if (version == kUnicodeCaseVersion && engine == SqlEngine::Sqlite) {
        statements << QStringLiteral("REINDEX NOCASE");
    }
    if (version == kRunPlanningVersion) {
        statements << RunPlanningRights();
    }
    return statements;
}

int CurrentVersion(QSqlDatabase db) {
    if (!db.tables().contains(QStringLiteral("schemaversion"), Qt::CaseInsensitive)) {
        return 0;
    }
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("SELECT MAX(Version) FROM schemaversion")) || !query.next()) {
        throw Database::AdministrationError(QStringLiteral("The Schema Version Cannot Be Read"),
                                            query.lastError(), query.lastQuery());
    }
    return query.value(0).toInt();
}

namespace {

int PendingFrom(QSqlDatabase db) {
    const int current = CurrentVersion(db);
    if (current > LatestVersion()) {
        throw RecordError(QStringLiteral("The Database Was Made By A Newer Tolvane (Schema "
                                         "Version %1)")
                              .arg(current));
    }
    return current + 1;
}

// The statements of one migration, with the schema version table first when the
// database has none yet and the version's own row last.
void ApplyVersion(QSqlDatabase db, int version) {
    QStringList statements;
    if (!db.tables().contains(QStringLiteral("schemaversion"), Qt::CaseInsensitive)) {
        statements << QStringLiteral("CREATE TABLE schemaversion (Version integer NOT NULL)");
    }
    statements << MigrationStatements(version, EngineOf(db))
               << QStringLiteral("INSERT INTO schemaversion (Version) VALUES (%1)").arg(version);
    QSqlQuery query(db);
    for (const QString& statement : statements) {
        if (!query.exec(statement)) {
            throw Database::AdministrationError(
                QStringLiteral("Schema Version %1 Could Not Be Applied").arg(version),
                query.lastError(), statement);
        }
    }
}

// Connections that migrate one database at once take turns: on SQLite the migration's
// transaction holds the write lock from its start, on PostgreSQL this lock (held until the
// transaction ends) does. The version is read again once it is held.
void LockMigrations(QSqlDatabase db) {
    if (EngineOf(db) != SqlEngine::Postgres) {
        return;
    }
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral(
            "SELECT pg_advisory_xact_lock(hashtext('tolvane schema ' || current_database()))"))) {
        throw Database::AdministrationError(
            QStringLiteral("The Schema Cannot Be Locked For A Migration"), query.lastError(),
            query.lastQuery());
    }
}

}  // namespace

void Migrate(QSqlDatabase db, int upTo) {
    for (int version = PendingFrom(db); version <= upTo; version = PendingFrom(db)) {
        Transaction transaction(db);
        LockMigrations(db);
        if (PendingFrom(db) == version) {  // otherwise another connection applied it meanwhile
            ApplyVersion(db, version);
            transaction.Commit();
        }
    }
}

void MigrateInTransaction(QSqlDatabase db) {
    LockMigrations(db);
    for (int version = PendingFrom(db); version <= LatestVersion(); ++version) {
        ApplyVersion(db, version);
    }
}

bool MayChangeSchema(QSqlDatabase db) {
    if (EngineOf(db) != SqlEngine::Postgres) {
        return true;
    }
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral(
            "SELECT has_schema_privilege('public', 'CREATE') AND "
            "COALESCE(bool_and(pg_has_role(c.relowner, 'USAGE')), true) FROM pg_class c "
            "JOIN pg_namespace n ON n.oid = c.relnamespace "
            "WHERE n.nspname = 'public' AND c.relkind IN ('r', 'v', 'p', 'm')")) ||
        !query.next()) {
        throw Database::AdministrationError(
            QStringLiteral("The Owner Of The Schema Cannot Be Read"), query.lastError(),
            query.lastQuery());
    }
    return query.value(0).toBool();
}

}  // namespace Schema
