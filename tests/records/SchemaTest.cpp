#include "ConnectionsAtOnce.h"
#include "Database.h"
#include "EngineTest.h"
#include "Grade.h"
#include "PlantFixture.h"
#include "RecordError.h"
#include "Schema.h"
#include "ServerRoles.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

namespace {

class SchemaTest : public EngineTest {
protected:
    // Empties the test's database and applies the migrations up to `version` only, as a
    // program of that version left it.
    void RebuildAt(int version) {
        Database::Disconnect();
        for (const ViewDef& view : Schema::Views()) {
            db->Exec(QStringLiteral("DROP VIEW ") + view.name);
        }
        for (const TableDef& table : Schema::Tables()) {
            if (GetParam() == TestEngine::Sqlite || !table.embeddedOnly) {
                db->Exec(QStringLiteral("DROP TABLE ") + table.name);
            }
        }
        db->Exec(QStringLiteral("DROP TABLE schemaversion"));
        if (GetParam() == TestEngine::Postgres) {
            db->Exec(QStringLiteral("DROP FUNCTION dbo.udfuserdefstring(text, integer, text)"));
            db->Exec(QStringLiteral("DROP SCHEMA dbo"));
            db->Exec(QStringLiteral("DROP EXTENSION citext"));
        }
        Schema::Migrate(db->Admin(), version);
        if (GetParam() == TestEngine::Sqlite) {
            db->AddLogin(db->AdminUser(), db->AdminPassword());  // its logins table is new
        }
        ASSERT_EQ(Schema::CurrentVersion(db->Admin()), version);
    }

    int Version() const { return Schema::CurrentVersion(db->Admin()); }

    bool HasIndex(const QString& name) const {
        const QString sql = GetParam() == TestEngine::Sqlite
                                ? QStringLiteral(
                                      "SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND "
                                      "name = ?")
                                : QStringLiteral(
                                      "SELECT COUNT(*) FROM pg_indexes WHERE schemaname = 'public' "
                                      "AND indexname = ?");
        return db->Scalar(sql, {name}).toInt() == 1;
    }

    // Every index the description holds for this engine.
    QStringList DescribedIndexes() const {
        QStringList names;
        for (const TableDef& table : Schema::Tables()) {
            if (GetParam() == TestEngine::Sqlite || !table.embeddedOnly) {
                for (const IndexDef& index : table.indexes) {
                    names << index.name;
                }
            }
        }
        return names;
    }

    static QString UniqueLogin(const char* prefix) {
        return QString::fromLatin1(prefix) +
               QUuid::createUuid().toString(QUuid::Id128).left(12).toLower();
    }
};

TEST_P(SchemaTest, AVersionOneDatabaseIsUpgradedWhenTheRecordLibraryConnects) {
    RebuildAt(1);
    PlantFixture plant{*db};
    const int company = plant.Company(QStringLiteral("RBH"));
    const int grade = plant.Grade(QStringLiteral("803F"), company, 2010, QStringLiteral("RBH"),
                                  QStringLiteral("803"));
    EXPECT_FALSE(HasIndex(QStringLiteral("ix_grade_company_year")));

    ASSERT_TRUE(db->ConnectAsAdmin());
    EXPECT_EQ(Version(), Schema::LatestVersion());
    EXPECT_GE(Schema::LatestVersion(), 2);
    for (const QString& index : DescribedIndexes()) {
        EXPECT_TRUE(HasIndex(index)) << index.toStdString();
    }
    Grade loaded;
    ASSERT_TRUE(loaded.LoadWhere(
        QStringLiteral("CompanyId = %1 AND GrowingYear = 2010 AND GradeCode LIKE '803%'")
            .arg(company)));
    EXPECT_EQ(loaded.GradeId(), grade);
    EXPECT_EQ(loaded.PrizedGradeCode(), QStringLiteral("803"));
}

// An embedded file is the station's own: any of its logins upgrades it. On a server only
// a role that owns the tables may; an operator is refused and told who can upgrade.
TEST_P(SchemaTest, OnAServerOnlyTheOwnerOfTheTablesUpgradesAnOlderDatabase) {
    RebuildAt(1);
    const QString login = UniqueLogin("upgrade_op_");
    db->AddLogin(login, QStringLiteral("pw"));
    const bool operatorMayUpgrade = GetParam() == TestEngine::Sqlite;

    const ConnectOutcome opened =
        Database::Connect(db->Server(), db->Name(), login, QStringLiteral("pw"));
    EXPECT_EQ(opened.IsOpen(), operatorMayUpgrade);
    EXPECT_EQ(Database::IsConnected(), operatorMayUpgrade);
    EXPECT_EQ(Version(), operatorMayUpgrade ? Schema::LatestVersion() : 1);
    if (!operatorMayUpgrade) {
        EXPECT_TRUE(opened.Reason().contains(QStringLiteral("tolvane-admin create")))
            << opened.Reason().toStdString();
        ASSERT_TRUE(db->ConnectAsAdmin());
        EXPECT_EQ(Version(), Schema::LatestVersion());
        EXPECT_TRUE(db->ConnectAs(login, QStringLiteral("pw")));
    }
}

// The latest version rebuilds the embedded file's text indexes and changes nothing on a
// server: operators of a server database one version behind keep working, before its
// administrator records the version.
TEST_P(SchemaTest, AnOperatorWorksOnAServerDatabaseThatLacksOnlyVersionsForTheEmbeddedFile) {
    const int previous = Schema::LatestVersion() - 1;
    if (GetParam() != TestEngine::Postgres ||
        !Schema::MigrationStatements(Schema::LatestVersion(), SqlEngine::Postgres).isEmpty()) {
        GTEST_SKIP() << "the latest version changes this engine's schema";
    }
    RebuildAt(previous);
    const QString login = UniqueLogin("behind_op_");
    db->AddLogin(login, QStringLiteral("pw"));

    const ConnectOutcome opened =
        Database::Connect(db->Server(), db->Name(), login, QStringLiteral("pw"));
    EXPECT_TRUE(opened) << opened.Reason().toStdString();
    EXPECT_EQ(Version(), previous);
    ASSERT_TRUE(db->ConnectAsAdmin());
    EXPECT_EQ(Version(), Schema::LatestVersion());
}

TEST_P(SchemaTest, ConnectingLeavesADatabaseOfANewerProgramAsItIs) {
    const int newer = Schema::LatestVersion() + 1;
    db->Exec(QStringLiteral("INSERT INTO schemaversion (Version) VALUES (%1)").arg(newer));
    EXPECT_TRUE(db->ConnectAsAdmin());
    EXPECT_EQ(Version(), newer);
    EXPECT_THROW(Schema::Migrate(db->Admin()), RecordError);
}

TEST_P(SchemaTest, ConnectionsUpgradingAtOnceApplyEachVersionOnce) {
    RebuildAt(1);
    const int failures = RunOnConnectionsAtOnce(*db, 3, [](const QString& connection, int) {
        Schema::Migrate(Database::Connection(connection));
    });
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(db->Scalar(QStringLiteral("SELECT COUNT(*) FROM schemaversion")).toInt(),
              Schema::LatestVersion());
    EXPECT_EQ(Version(), Schema::LatestVersion());
}

// A view's columns as the engine reports them, in order: name and type (SQLite: the
// declared type of the table column a view column reads, empty for an expression;
// PostgreSQL: the type's name, int4, citext, ...).
struct ReportedColumn {
    QString name;
    QString type;
};

QVector<ReportedColumn> ReportedColumns(const QSqlDatabase& db, const QString& view) {
    QSqlQuery query(db);
    if (db.driverName() == u"QSQLITE") {
        query.prepare(QStringLiteral("SELECT name, type FROM pragma_table_info(?) ORDER BY cid"));
        query.addBindValue(view);
    } else {
        query.prepare(QStringLiteral(
            "SELECT a.attname, t.typname FROM pg_attribute a JOIN pg_type t ON t.oid = a.atttypid "
            "WHERE a.attrelid = to_regclass(?) AND a.attnum > 0 AND NOT a.attisdropped "
            "ORDER BY a.attnum"));
        query.addBindValue(QStringLiteral("public.") + view);
    }
    EXPECT_TRUE(query.exec()) << query.lastError().text().toStdString();
    QVector<ReportedColumn> columns;
    while (query.next()) {
        columns.append({query.value(0).toString(), query.value(1).toString()});
    }
    return columns;
}

// The types an engine may report for a view column of each declared type.
QStringList TypesFor(FieldType type, TestEngine engine) {
    const struct {
        FieldType type;
        QStringList sqlite;
        QStringList postgres;
    } types[] = {
        {FieldType::Int, {"integer", ""}, {"int4", "int8"}},
        {FieldType::Double, {"REAL", ""}, {"float8"}},
        {FieldType::Text, {"TEXT", ""}, {"citext", "text"}},
        {FieldType::Date, {"TEXT", ""}, {"date"}},
        {FieldType::DateTime, {"TEXT", ""}, {"timestamp"}},
    };
    for (const auto& entry : types) {
        if (entry.type == type) {
            return engine == TestEngine::Sqlite ? entry.sqlite : entry.postgres;
        }
    }
    return {};
}

// What a record reads from a view (its declared columns) is what the engine has, column for
// column; a source of the wrong type shows on PostgreSQL, and on SQLite where it reads a
// table column.
TEST_P(SchemaTest, EveryViewHasExactlyTheColumnsItDeclaresInOrder) {
    ASSERT_FALSE(Schema::Views().isEmpty());
    for (const ViewDef& view : Schema::Views()) {
        SCOPED_TRACE(view.name.toStdString());
        const QVector<ReportedColumn> reported = ReportedColumns(db->Admin(), view.name);
        QStringList declaredNames;
        QStringList reportedNames;
        for (const ViewColumnDef& column : view.columns) {
            // PostgreSQL folds the unquoted names to lower case.
            declaredNames << (GetParam() == TestEngine::Postgres ? column.name.toLower()
                                                                 : column.name);
        }
        for (const ReportedColumn& column : reported) {
            reportedNames << column.name;
        }
        ASSERT_EQ(reportedNames, declaredNames);
        for (qsizetype i = 0; i < reported.size(); ++i) {
            EXPECT_TRUE(TypesFor(view.columns[i].type, GetParam())
                            .contains(reported[i].type, Qt::CaseInsensitive))
                << reported[i].name.toStdString() << " is " << reported[i].type.toStdString();
        }
    }
}

// ---------------------------------------------------------------------------------------
// A description of the test's own, changed as later versions change one: version 2 adds
// columns and an index to a table of version 1, adds a table, and redefines a view;
// version 3 adds a column to each table, one of them the table of version 2.

ColumnDef Column(const char* name, FieldType type, const QVariant& value = {}) {
    return {QString::fromLatin1(name), type, value};
}

QVector<TableDef> CrateTables() {
    TableDef crate{
        QStringLiteral("schematest_crate"),
        QStringLiteral("CrateId"),
        {Column("CrateId", FieldType::Int, 0), Column("Code", FieldType::Text, QString()),
         Column("Note", FieldType::Text, QStringLiteral("it's")).Since(2),
         Column("Rank", FieldType::Int, 5).Since(2),
         Column("Weight", FieldType::Double, 0.0).Since(2),
         Column("Packed", FieldType::Date).Since(2), Column("Shelf", FieldType::Int, 0).Since(3)},
        {{QStringLiteral("ux_schematest_crate_code"), {QStringLiteral("Code")}, true},
         {QStringLiteral("ix_schematest_crate_note"), {QStringLiteral("Note")}, false, 2},
         {QStringLiteral("ix_schematest_crate_shelf"), {QStringLiteral("Shelf")}, false, 3}}};
    TableDef lid{QStringLiteral("schematest_lid"),
                 QStringLiteral("LidId"),
                 {Column("LidId", FieldType::Int, 0), Column("CrateId", FieldType::Int, 0),
                  Column("Colour", FieldType::Text, QStringLiteral("RED")).Since(3)},
                 {{QStringLiteral("ix_schematest_lid_crate"), {QStringLiteral("CrateId")}}}};
    lid.sinceVersion = 2;
    return {crate, lid};
}

ViewDef CrateView(int version) {
    ViewDef view{QStringLiteral("vschematest_crate"),
                 {{QStringLiteral("CrateId"), FieldType::Int, QStringLiteral("CrateId")},
                  {QStringLiteral("Code"), FieldType::Text, QStringLiteral("Code")}},
                 QStringLiteral("FROM schematest_crate"),
                 version};
    if (version > 1) {
        view.columns.append({QStringLiteral("Note"), FieldType::Text, QStringLiteral("Note")});
        view.columns.append({QStringLiteral("Rank"), FieldType::Int, QStringLiteral("Rank")});
    }
    return view;
}

TEST_P(SchemaTest, ALaterVersionAddsColumnsIndexesTablesAndRedefinesViews) {
    const SqlEngine engine =
        GetParam() == TestEngine::Sqlite ? SqlEngine::Sqlite : SqlEngine::Postgres;
    const QVector<TableDef> tables = CrateTables();
    auto apply = [&](int version, const ViewDef& view) {
        for (const QString& statement : Schema::SchemaChanges(tables, {view}, version, engine)) {
            db->Exec(statement);
        }
    };
    apply(1, CrateView(1));
    db->Exec(QStringLiteral("INSERT INTO schematest_crate (Code) VALUES ('a1')"));
    // A login made before the upgrade (on a server: the views of then are the station
    // role's, as the role table grants them).
    const QString login = UniqueLogin("crate_op_");
    db->AddLogin(login, QStringLiteral("pw"));
    if (GetParam() == TestEngine::Postgres) {
        db->Exec(QStringLiteral("GRANT SELECT ON vschematest_crate TO %1")
                     .arg(ServerRoles::QuotedName(db->Admin(), ServerRoles::Station())));
    }

    apply(2, CrateView(2));
    apply(3, CrateView(2));
    db->Exec(QStringLiteral("INSERT INTO schematest_crate (Code) VALUES ('b2')"));
    db->Exec(QStringLiteral("INSERT INTO schematest_lid (CrateId) VALUES (1)"));

    for (const char* index :
         {"ix_schematest_crate_note", "ix_schematest_crate_shelf", "ix_schematest_lid_crate"}) {
        EXPECT_TRUE(HasIndex(QString::fromLatin1(index))) << index;
    }
    // The row of version 1 and a new one hold the defaults; the added text column compares
    // without regard to letter case, like the columns version 1 created.
    struct Case {
        const char* criteria;
        int rows;
    } cases[] = {
        {"Note = 'IT''S' AND Rank = 5 AND Weight = 0 AND Packed IS NULL AND Shelf = 0", 2},
        {"Note LIKE 'It%' AND Code = 'A1'", 1},
        {"Code = 'B2'", 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(db->Scalar(QStringLiteral("SELECT COUNT(*) FROM schematest_crate WHERE ") +
                             QString::fromLatin1(c.criteria))
                      .toInt(),
                  c.rows)
            << c.criteria;
    }
    EXPECT_EQ(db->Scalar(QStringLiteral("SELECT Colour FROM schematest_lid")).toString(),
              QStringLiteral("RED"));

    // The login of before still reads the redefined view, its new columns included.
    ASSERT_TRUE(db->ConnectAs(login, QStringLiteral("pw")));
    QSqlQuery query = Database::Execute(
        Database::Connection(),
        QStringLiteral("SELECT Note, Rank FROM vschematest_crate WHERE Code = 'a1'"));
    ASSERT_TRUE(query.next());
    EXPECT_EQ(query.value(0).toString(), QStringLiteral("it's"));
    EXPECT_EQ(query.value(1).toInt(), 5);
}

// Version 7 on a database of version 6: the runs keep what they hold, with a change counter
// of 0 and their grades in their order of before; the two rights of run planning are named
// once, also where a plant had granted one already.
TEST_P(SchemaTest, VersionSevenGivesRunsTheirChangeCounterAndNamesTheRightsOfRunPlanning) {
    RebuildAt(6);
    PlantFixture plant{*db};
    const int company = plant.Company(QStringLiteral("JTI"));
    const int first = plant.Grade(QStringLiteral("JTI-C2L-11"), company, 2011,
                                  QStringLiteral("JTI"), QStringLiteral("C2L"));
    const int second = plant.Grade(QStringLiteral("JTI-X3F-11"), company, 2011,
                                   QStringLiteral("JTI"), QStringLiteral("X3F"));
    const int run = plant.Run(QStringLiteral("RL"), 20);
    plant.Stage(run, first, 0);
    plant.Stage(run, second, 0);
    db->Insert(QStringLiteral("rights"), QStringLiteral("RightId"), QStringLiteral("RightName"),
               {QStringLiteral("can plan runs")});

    ASSERT_TRUE(db->ConnectAsAdmin());
    EXPECT_EQ(Version(), Schema::LatestVersion());
    EXPECT_TRUE(HasIndex(QStringLiteral("ix_productionrun_date")));
    EXPECT_EQ(db->Scalar(QStringLiteral("SELECT PrizingStatus || ' ' || RowVersion || ' [' || "
                                        "ChangedBy || ']' FROM productionrun WHERE "
                                        "ProductionRunId = ?"),
                         {run})
                  .toString(),
              QStringLiteral("RL 0 []"));
    EXPECT_EQ(db->Strings(QStringLiteral("SELECT GradeCode FROM vprizedheaderstage WHERE "
                                         "ProductionRunId = ? AND StageSequence = 0 ORDER BY "
                                         "StageSequence, PrizedHeaderStageId"),
                          {run}),
              QStringList({"JTI-C2L-11", "JTI-X3F-11"}));
    EXPECT_EQ(db->Strings(QStringLiteral("SELECT RightName FROM rights ORDER BY RightId")),
              QStringList({"can plan runs", "Can Start Prizing"}));
}

INSTANTIATE_ON_BOTH_ENGINES(SchemaTest);

}  // namespace
