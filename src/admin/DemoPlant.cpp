/*
 * Fills a new database with a fictional plant and sets this computer up to use it. Fill writes the
 * tables in the order their keys are referred to, through Writer, which checks each table and
 * column against Schema before it inserts, then either moves PostgreSQL's key sequences past the
 * written keys or adds the remaining logins to a file. Setup makes the embedded demo file when it
 * is missing, points empty connection settings at it, sets up a PDF folder for labels and returns
 * a report for the user. WriteServerLogins creates the demo logins as server roles.
 */
#include "DemoPlant.h"

#include "AdminDatabase.h"
#include "CRegAPI.h"
#include "CommandLine.h"
#include "Database.h"
#include "EmbeddedDatabase.h"
#include "OwnerOnly.h"
#include "PdfFolder.h"
#include "RecordError.h"
#include "Schema.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <initializer_list>

namespace DemoPlant {
namespace {

using Row = QVariantList;

// Writes rows into the tables of the schema; a column that the schema does not know is an
// error, so the demo can never drift silently from the tables it fills.
class Writer {
public:
    // Holds the connection all inserts and look-ups of one fill go through.
    explicit Writer(QSqlDatabase db) : m_db(db) {}

    // Each row goes through Insert on its own, so each is checked against the schema and written
    // separately.
    void Rows(const QString& table, const QStringList& columns, std::initializer_list<Row> rows) {
        for (const Row& row : rows) {
            Insert(table, columns, row);
        }
    }

    void Insert(const QString& table, const QStringList& columns, const Row& row) {
        // Checked before anything is prepared, so a wrong name never reaches the database as a
        // statement.
        CheckColumns(table, columns, row);
        // One placeholder per column: three columns give "?, ?, ?".
        QStringList marks;
        for (qsizetype i = 0; i < columns.size(); ++i) {
            marks << QStringLiteral("?");
        }
        QSqlQuery query(m_db);
        query.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                          .arg(table, columns.join(u", "), marks.join(u", ")));
        for (const QVariant& value : row) {
            // Text columns are NOT NULL: an absent text is stored as an empty one.
            const bool nullText = value.typeId() == QMetaType::QString && value.toString().isNull();
            // A QString that is null, such as a default-constructed one, is bound as "" instead of
            // NULL; other values are bound as they are.
            query.addBindValue(nullText ? QVariant(QString::fromLatin1("")) : value);
        }
        if (!query.exec()) {
            throw RecordError(QStringLiteral("The demo plant could not be written to %1: %2")
                                  .arg(table, query.lastError().text()));
        }
    }

    // The key of the row whose nameColumn holds name.
    int IdOf(const QString& table, const QString& keyColumn, const QString& nameColumn,
             const QString& name) {
        // Unlike a lookup that answers 0, a name that is not found is an error here, as the demo's
        // rows need every key they refer to.
        QSqlQuery query(m_db);
        query.prepare(
            QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?").arg(keyColumn, table, nameColumn));
        query.addBindValue(name);
        if (!query.exec() || !query.next()) {
            throw RecordError(QStringLiteral("The demo plant could not find %1 in %2: %3")
                                  .arg(name, table, query.lastError().text()));
        }
        return query.value(0).toInt();
    }

private:
    // Both the table and every column must be known to Schema, compared without letter case, and
    // the row must give one value per column; a row of 3 values for 4 columns throws.
    static void CheckColumns(const QString& table, const QStringList& columns, const Row& row) {
        const TableDef* def = Schema::FindTable(table);
        if (!def) {
            throw RecordError(
                QStringLiteral("The demo plant names an unknown table %1").arg(table));
        }
        for (const QString& column : columns) {
            bool known = false;
            for (const ColumnDef& c : def->columns) {
                known = known || c.name.compare(column, Qt::CaseInsensitive) == 0;
            }
            if (!known) {
                throw RecordError(QStringLiteral("The demo plant names an unknown column %1.%2")
                                      .arg(table, column));
            }
        }
        if (columns.size() != row.size()) {
            throw RecordError(QStringLiteral("A demo row of %1 has %2 values for %3 columns")
                                  .arg(table)
                                  .arg(row.size())
                                  .arg(columns.size()));
        }
    }

    QSqlDatabase m_db;
};

// Keys of the demo rows that other rows refer to.
enum Company { FWK = 1, RBH, JTI, ALG, ONL, OLD, KL };
// Keys start at 1 and follow the order of each enum, matching the explicit key column the rows
// below are written with; Company runs from FWK = 1 to KL = 7.
enum Uom { KG = 1, LB, EA };
enum Profile { P90KG = 1, P199LB, P200KG, P440LB, P24KG, P40LB, P12KG, PDeleted };
enum GradeType { LEAF = 1, STRIP, STEM, BYPROD, RETIRED };
enum Grade {
    RBH803 = 1,  // the grade of the sample barcode
    RBH804,
    RBH805,
    JTIC2L,
    JTIX3F,
    FWKSTM,
    FWKBYP,
    ONLB2O,
    KLT4L,
    OLD701
};
// LOCAL = 5 is written only when WritePlant adds this computer's own station.
enum Station { PACK1 = 1, PACK2, OFFICE, PACK9, LOCAL };
enum Run { RunPrizing = 1, RunReleased, RunPending, RunMissing, RunDone };
enum Header { HeaderPrizing = 1, HeaderJustFinished, HeaderReleased };

// The flag values the tables store for yes and no.
const QString Y = QStringLiteral("Y");
const QString N = QStringLiteral("N");

// One function for the right's name, so the row inserted and the key looked up afterwards always
// name the same right.
QString RightToUpdateGradeCases() {
    return QStringLiteral("Can Update Grade Cases");
}

// Units and companies come first, because locations and container profiles refer to their keys.
void WriteReferenceData(Writer& w) {
    w.Rows("unitofmeasure", {"UomId", "UomCode", "UomDescription", "SortSequence"},
           {{KG, "KG", "Kilograms", 1}, {LB, "LB", "Pounds", 2}, {EA, "EA", "Each", 0}});
    w.Rows("locationtype", {"LocationTypeId", "Description", "SortSequence"},
           {{1, "Growing Location", 1}, {2, "Warehouse", 2}, {3, "Plant", 3}});
    w.Rows("company",
           {"CompanyId", "CompanyCode", "CompanyName", "CorporateFlag", "CustomerFlag",
            "SupplierFlag", "DeletedFlag"},
           {{FWK, "FWK", "Ferrowick Leaf Processing", Y, N, N, N},
            {RBH, "RBH", "Rothbury Hall Tobacco", N, Y, N, N},
            {JTI, "JTI", "Jarrow Trading International", N, Y, N, N},
            {ALG, "ALG", "Allgrove Growers Co-operative", N, N, Y, N},
            {ONL, "O'N", "O'Neill & Daughters", N, Y, Y, N},
            {OLD, "OLD", "Oldfield Leaf (closed)", N, Y, N, Y},
            {KL, "K_L", "Kessler_Lund Export 100%", N, Y, N, N}});
    w.Rows(
        "location",
        {"LocationId", "LocationCode", "LocationName", "LocationTypeId", "CompanyId", "Address",
         "City", "ProvinceState", "PostalCodezip", "Country", "DeletedFlag"},
        {{1, "ELG", "Elgin County", 1, ALG, "41 Talbot Line", "St. Thomas", "ON", "N5P 3S7",
          "Canada", N},
         {2, "NFK", "Norfolk", 1, ALG, "12 Queensway West", "Simcoe", "ON", "N3Y 2M6", "Canada", N},
         {3, "BRT", "", 1, ONL, "", "Brantford", "ON", "", "Canada", N},
         {4, "WH1", "Main Warehouse", 2, FWK, "1 Leaf Road", "Delhi", "ON", "N4B 2W9", "Canada", N},
         {5, "PLT", "Ferrowick Plant", 3, FWK, "1 Leaf Road", "Delhi", "ON", "N4B 2W9", "Canada",
          N},
         {6, "OXF", "Oxford (retired)", 1, ALG, "", "Woodstock", "ON", "", "Canada", Y}});
    // Profiles 1-2 and 3-4 are the same cases weighed in kilograms and in pounds.
    w.Rows("containerprofile",
           {"ContainerProfileId", "ProfileCode", "GrossWeight", "TareWeight", "NetWeight",
            "WeightUomId", "DeletedFlag"},
           {{P90KG, "KG90", 92.91, 2.5, 90.41, KG, N},
            {P199LB, "LB199", 204.83, 5.51, 199.32, LB, N},
            {P200KG, "KG200", 210.0, 10.0, 200.0, KG, N},
            {P440LB, "LB440", 462.97, 22.05, 440.92, LB, N},
            {P24KG, "KG24", 25.0, 1.0, 24.0, KG, N},
            {P40LB, "LB40", 40.5, 0.5, 40.0, LB, N},
            {P12KG, "KG12", 13.0, 0.5, 12.5, KG, N},
            {PDeleted, "KG95", 100.0, 5.0, 95.0, KG, Y}});
    // Each pair is written in both directions, linking a kilogram profile with its pound twin and
    // back.
    w.Rows("uomconversion", {"UomConversionId", "FromID", "ToID"},
           {{1, P90KG, P199LB}, {2, P199LB, P90KG}, {3, P200KG, P440LB}, {4, P440LB, P200KG}});
    // The SCRAP type has sort sequence 0, like the EA unit above.
    w.Rows("gradetype",
           {"GradeTypeId", "GradeTypeCode", "GradeTypeDescription", "Category", "SortSequence"},
           {{LEAF, "LEAF", "Leaf", "CASE", 1},
            {STRIP, "STRIP", "Strip", "CASE", 2},
            {STEM, "STEM", "Stem", "STEM", 3},
            {BYPROD, "BYPROD", "By-product", "BYPRODUCT", 4},
            {RETIRED, "SCRAP", "Scrap (no longer packed)", "CASE", 0}});
}

void WriteGrades(Writer& w, const QString& labelFolder) {
    const QString rbh = labelFolder + QStringLiteral("/RbhCase.btw");
    const QString standard = labelFolder + QStringLiteral("/StandardCase.btw");
    // A null string: Writer binds it as an empty text, leaving those grades without a label
    // format.
    const QString none;
    w.Rows("grade",
           {"GradeId", "GradeCode", "GradeDescription", "GradeTypeId", "CompanyId", "LocationId",
            "GrowingYear", "PrizedCompanyCode", "PrizedGradeCode", "LabelFormatFile", "FirstCaseNo",
            "SampleSuppressed", "JtiBatchNo", "ActiveFlag", "DeletedFlag"},
           {{RBH803, "RBH-803-10", "Lemon leaf, heavy body", LEAF, RBH, 1, 2010, "RBH", "803", rbh,
             12001, N, "", Y, N},
            {RBH804, "RBH-804-10", "Lemon strip", STRIP, RBH, 1, 2010, "RBH", "804", rbh, 1, N, "",
             Y, N},
            {RBH805, "RBH-805-11", "Orange leaf, medium body", LEAF, RBH, 2, 2011, "RBH", "805",
             rbh, 1, N, "", Y, N},
            {JTIC2L, "JTI-C2L-11", "Cutters, light", LEAF, JTI, 1, 2011, "JTI", "C2L", standard,
             5001, Y, "JB-2011-044", Y, N},
            {JTIX3F, "JTI-X3F-11", "Lugs, fair", LEAF, JTI, 2, 2011, "JTI", "X3F", none, 1, N,
             "JB-2011-045", Y, N},
            {FWKSTM, "FWK-STM-11", "Stems", STEM, FWK, 5, 2011, "FWK", "STM", standard, 1, Y, "", Y,
             N},
            {FWKBYP, "FWK-BYP-11", "Scrap and fines", BYPROD, FWK, 5, 2011, "FWK", "BYP", none, 1,
             Y, "", Y, N},
            {ONLB2O, "ONL-B2O-11", "Leaf, orange", LEAF, ONL, 3, 2011, "O'N", "B2O", standard, 1, N,
             "", Y, N},
            {KLT4L, "KL-T4L-10", "Tips, lemon", LEAF, KL, 2, 2010, "K_L", "T4L", standard, 1, N, "",
             N, N},
            {OLD701, "OLD-701-10", "Oldfield leaf (retired)", LEAF, OLD, 6, 2010, "OLD", "701",
             standard, 1, N, "", N, Y}});
    // Each grade listed here has exactly one default case profile; JTIX3F, KLT4L aside, has none,
    // and OLD701 neither.
    w.Rows("gradecase", {"GradeCaseId", "GradeId", "ContainerProfileId", "DefaultFlag"},
           {{1, RBH803, P90KG, Y},
            {2, RBH803, P199LB, N},
            {3, RBH803, P200KG, N},
            {4, RBH804, P200KG, Y},
            {5, RBH804, P440LB, N},
            {6, RBH805, P200KG, Y},
            {7, JTIC2L, P200KG, Y},
            {8, JTIC2L, P40LB, N},
            {9, FWKSTM, P24KG, Y},
            {10, FWKBYP, P12KG, Y},
            {11, ONLB2O, P90KG, Y},
            {12, KLT4L, P90KG, Y}});
    // Rows hang off a grade through the table name "Grade" and the grade's key, numbered by
    // Sequence.
    w.Rows("userdefinedstring",
           {"UserDefinedStringId", "TableName", "RecordId", "Sequence", "StringValue"},
           {{1, "Grade", RBH803, 1, "Flue-cured"},
            {2, "Grade", RBH803, 2, "Lemon"},
            {3, "Grade", RBH805, 1, "Flue-cured"},
            {4, "Grade", JTIC2L, 1, "Export"}});
}

void WritePlant(Writer& w, const Options& options) {
    w.Rows("station",
           {"StationID", "StationCode", "StationDescription", "ScannerPort", "ScannerBaudRate",
            "ScannerParity", "ScannerDataBits", "ScannerStopBits", "DeletedFlag"},
           {{PACK1, "PACK1", "Packing line 1, scanner on COM1", "COM1", 9600, "N", "8", "1", N},
            {PACK2, "PACK2", "Packing line 2, no scanner", "NONE", 9600, "N", "8", "1", N},
            {OFFICE, "OFFICE", "Shipping office, no scanner", "NONE", 9600, "N", "8", "1", N},
            {PACK9, "PACK9", "Packing line 9 (removed)", "COM2", 19200, "E", "7", "1", Y}});
    // The local station is added only when its code is not empty and differs, ignoring case, from
    // the four written above.
    const QString local = options.localStation.trimmed();
    if (!local.isEmpty() &&
        !QStringList{"PACK1", "PACK2", "OFFICE", "PACK9"}.contains(local, Qt::CaseInsensitive)) {
        // Only five columns are named; the scanner line settings are left to the table's defaults.
        w.Insert("station",
                 {"StationID", "StationCode", "StationDescription", "ScannerPort", "DeletedFlag"},
                 {LOCAL, local, "This computer (the program's default station code), no scanner",
                  "NONE", N});
    }
    w.Rows("stationretag", {"StationRetagId", "GradeId", "StationId", "LastRetag"},
           {{1, RBH803, PACK1, 250}, {2, RBH805, PACK2, 12}});
    // Users 1 to 4 are the operator, supervisor, manager and former user that userrights refers to
    // by number.
    w.Rows("users", {"UserId", "UserName", "Password", "AdministratorFlag", "ActiveFlag"},
           {{1, "operator", "", N, Y},
            {2, "supervisor", "", N, Y},
            {3, "manager", "", Y, Y},
            {4, "former", "", N, N}});
    // The schema names the rights of run planning (version 7); the demo adds its own.
    w.Rows("rights", {"RightName"}, {{RightToUpdateGradeCases()}});
    const int updateGradeCases =
        w.IdOf("rights", "RightId", "RightName", RightToUpdateGradeCases());
    // These two rights are expected to exist already from the schema; IdOf throws when one is
    // missing.
    const int planRuns = w.IdOf("rights", "RightId", "RightName", "Can Plan Runs");
    const int startPrizing = w.IdOf("rights", "RightId", "RightName", "Can Start Prizing");
    // User 2 gets updating grade cases and starting prizing; user 3 gets planning runs and
    // starting prizing; users 1 and 4 get none.
    w.Rows(
        "userrights", {"UserRightId", "UserId", "RightId"},
        {{1, 2, updateGradeCases}, {2, 2, startPrizing}, {3, 3, planRuns}, {4, 3, startPrizing}});
    w.Insert("productionsettings",
             {"ProductionSettingsId", "PlantName", "LabelDataSource", "LabelFolder", "SeasonDate"},
             {1, "Ferrowick Demo Plant", options.labelDataSource, options.labelFolder,
              QDate(2011, 9, 1)});
}

void WriteRuns(Writer& w) {
    // Each run has a different prizing status code, so every state of a run appears once in the
    // demo.
    w.Rows("productionrun",
           {"ProductionRunId", "RunDate", "RunSequence", "ShiftNumber", "CustomerCode",
            "RunGradeCode", "PackGradeCode", "PrizingStatus", "CompanyId"},
           {{RunPrizing, QDate(2011, 10, 3), 10, 1, "RBH", "L3L-F", "RBH-805-11", "PR", RBH},
            {RunReleased, QDate(2011, 10, 4), 20, 1, "JTI", "C2L", "JTI-C2L-11", "RL", JTI},
            {RunPending, QDate(2011, 10, 5), 30, 2, "O'N", "B2O", "ONL-B2O-11", "UN", ONL},
            {RunMissing, QDate(2011, 10, 6), 40, 2, "RBH", "L3L", "RBH-803-10", "MI", RBH},
            {RunDone, QDate(2011, 9, 20), 5, 1, "RBH", "L3S", "RBH-804-10", "CL", RBH}});
    // Prizing states: 1 currently prizing, 2 just finished, 0 not prizing.
    w.Rows("prizedheader",
           {"PrizedHeaderId", "ProductionRunId", "GradeId", "PrizingState", "StationId"},
           {{HeaderPrizing, RunPrizing, RBH805, 1, PACK1},
            {HeaderJustFinished, RunDone, RBH804, 2, PACK1},
            {HeaderReleased, RunReleased, JTIC2L, 0, 0}});
    // A PrizedHeaderId of 0 is a stage without a header, and a ContainerProfileId of 0 is a stage
    // without a case profile.
    w.Rows("prizedheaderstage",
           {"PrizedHeaderStageId", "PrizedHeaderId", "ProductionRunId", "GradeId",
            "ContainerProfileId", "Copies", "IncludeFlag", "ShownGradeCode", "StageSequence"},
           {{1, HeaderPrizing, RunPrizing, RBH805, P200KG, 2, Y, "", 1},
            {2, 0, RunPrizing, FWKSTM, P24KG, 1, Y, "", 2},
            {3, 0, RunPrizing, FWKBYP, P12KG, 1, Y, "", 3},
            {4, 0, RunPrizing, RBH804, P200KG, 1, N, "", 4},
            {5, HeaderReleased, RunReleased, JTIC2L, P200KG, 2, Y, "JTI C2L LIGHT", 1},
            {6, 0, RunReleased, JTIX3F, 0, 1, N, "", 2},
            {7, 0, RunReleased, FWKSTM, P24KG, 1, Y, "", 3},
            {8, 0, RunPending, ONLB2O, P90KG, 3, Y, "", 1},
            {9, 0, RunMissing, RBH803, P90KG, 1, Y, "", 1},
            {10, 0, RunMissing, KLT4L, P90KG, 1, N, "", 2},
            {11, HeaderJustFinished, RunDone, RBH804, P200KG, 1, Y, "", 1},
            // What makes the run MISSING!: a grade without label format or case profile.
            {12, 0, RunMissing, JTIX3F, 0, 1, Y, "", 3}});
}

// One stretch of consecutive case numbers that share everything but the number.
struct CaseRange {
    Grade grade;
    int companyId;
    int growingYear;
    int first;
    int last;
    const char* status;  // IN: in inventory
    Profile profile;
    double gross, tare, net;
    int stationId;
    int stageId;
    int copies;
    QDate packed;
    const char* lotPo;
};

// Six ranges give 50 + 10 + 25 + 15 + 30 + 20 = 150 container rows.
void WriteCases(Writer& w) {
    // RBH-803-10 has cases 12100-12149 in inventory and 12151-12160 shipped; case 12150,
    // the one of the sample barcode, is not in inventory.
    const CaseRange ranges[] = {
        {RBH803, RBH, 2010, 12100, 12149, "IN", P90KG, 92.91, 2.5, 90.41, PACK1, 0, 1,
         QDate(2011, 3, 14), ""},
        {RBH803, RBH, 2010, 12151, 12160, "SH", P90KG, 92.91, 2.5, 90.41, PACK1, 0, 1,
         QDate(2011, 3, 15), ""},
        {RBH805, RBH, 2011, 1, 25, "IN", P200KG, 210.0, 10.0, 200.0, PACK1, 1, 2,
         QDate(2011, 10, 3), ""},
        {RBH805, RBH, 2011, 26, 40, "PR", P200KG, 210.0, 10.0, 200.0, PACK1, 1, 2,
         QDate(2011, 10, 3), ""},
        {RBH804, RBH, 2010, 1, 30, "IN", P200KG, 210.0, 10.0, 200.0, PACK2, 11, 1,
         QDate(2011, 9, 20), ""},
        {JTIC2L, JTI, 2011, 5001, 5020, "IN", P200KG, 210.0, 10.0, 200.0, PACK1, 0, 2,
         QDate(2011, 9, 28), "PO-4471"},
    };
    const QStringList columns = {"ContainerNumber",
                                 "GradeId",
                                 "CompanyId",
                                 "GrowingYear",
                                 "ContainerProfileId",
                                 "GrossWeight",
                                 "TareWeight",
                                 "NetWeight",
                                 "AdjustedNetWeight",
                                 "ContainerStatus",
                                 "StationId",
                                 "PrizedHeaderStageId",
                                 "Copies",
                                 "DatePacked",
                                 "LotPo",
                                 "DeletedFlag",
                                 "CreatedTime"};
    for (const CaseRange& r : ranges) {
        // Both ends are included: 12100 to 12149 writes 50 cases.
        for (int number = r.first; number <= r.last; ++number) {
            // The adjusted net weight starts equal to the net weight, and each case counts as
            // created at 07:30 on its packing day.
            w.Insert("container", columns,
                     {number, r.grade, r.companyId, r.growingYear, r.profile, r.gross, r.tare,
                      r.net, r.net, r.status, r.stationId, r.stageId, r.copies, r.packed, r.lotPo,
                      N, QDateTime(r.packed, QTime(7, 30))});
        }
    }
}

// Keys were written explicitly; PostgreSQL's identity sequences must move past them.
void AdvanceKeySequences(QSqlDatabase db) {
    // One query object is reused for every table.
    QSqlQuery query(db);
    for (const TableDef& table : Schema::Tables()) {
        // Tables kept only in embedded files are skipped.
        if (table.embeddedOnly) {
            continue;
        }
        // The key column is lowered for pg_get_serial_sequence, which expects unquoted names in
        // their folded form; setval with false makes the next value exactly MAX + 1, so a table
        // whose keys end at 5 gives 6 next and an empty table gives 1.
        const QString sql = QStringLiteral(
                                "SELECT setval(pg_get_serial_sequence('%1', '%2'), "
                                "COALESCE((SELECT MAX(%3) FROM %1), 0) + 1, false)")
                                .arg(table.name, table.key.toLower(), table.key);
        if (!query.exec(sql)) {
            throw RecordError(QStringLiteral("The key sequence of %1 could not be set: %2")
                                  .arg(table.name, query.lastError().text()));
        }
    }
}

void WriteLogins(QSqlDatabase db) {
    // Every demo login gets the same demo password unless a row already has its name.
    for (const QString& login : Logins()) {
        QSqlQuery query(db);
        query.prepare(QStringLiteral("SELECT 1 FROM logins WHERE LoginName = ?"));
        query.addBindValue(login);
        if (query.exec() && query.next()) {
            // The first name of Logins() is made together with the file, as Setup shows, and is
            // left as it is.
            continue;  // the first login, made with the database
        }
        Database::SetLocalLogin(db, login, QString::fromLatin1(Password));
    }
}

QString LoginList() {
    return QStringLiteral(
        "  sa          database administrator: every right, opens label formats in BarTender\n"
        "  manager     application administrator: every right, plans runs\n"
        "  supervisor  may update grade cases, starts and finishes prizing\n"
        "  operator    no rights\n"
        "  former      inactive user: the login is refused with \"Logon\"\n");
}

}  // namespace

// The order matters: Setup creates the file with the first of these names.
QStringList Logins() {
    return {QStringLiteral("sa"), QStringLiteral("manager"), QStringLiteral("supervisor"),
            QStringLiteral("operator"), QStringLiteral("former")};
}

QString DefaultLabelFolder() {
    // The folder is found relative to the running program, not to the working directory.
    const QString folder =
        QCoreApplication::applicationDirPath() + QStringLiteral("/../share/tolvane/labels");
    // canonicalFilePath is empty for a path that does not exist; the cleaned path is used then, so
    // /opt/t/bin/../share/tolvane/labels becomes /opt/t/share/tolvane/labels.
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(folder) : canonical;
}

void Fill(QSqlDatabase db, const Options& options) {
    // The order is required: grades refer to reference data, the plant and runs refer to grades,
    // and cases refer to stages and stations.
    Writer w(db);
    WriteReferenceData(w);
    WriteGrades(w, options.labelFolder);
    WritePlant(w, options);
    WriteRuns(w);
    WriteCases(w);
    // A server needs its key sequences moved past the explicit keys; a file needs its remaining
    // login rows instead, as server logins are roles made apart by WriteServerLogins.
    if (Schema::EngineOf(db) == SqlEngine::Postgres) {
        AdvanceKeySequences(db);
    } else {
        WriteLogins(db);
    }
}

// Roles belong to the whole server and may already exist; an existing one is left with its own
// password and its name is returned so the caller can report it.
QStringList WriteServerLogins(QSqlDatabase db) {
    QStringList kept;
    for (const QString& login : Logins()) {
        if (AdminDatabase::FindServerRole(db, login).exists) {
            kept << login;
        } else {
            Database::SetServerLogin(
                db, login,
                AdminDatabase::ServerPasswordHash(db, login, QString::fromLatin1(Password)));
        }
    }
    return kept;
}

namespace {

// A machine without a label printer still prints the demo's labels: the PDF folder of
// quillon.conf becomes <data folder>/labels-out unless the station names one already, so
// the printer lists offer "PDF Folder". The folder is made when it is the demo's own.
QString SetUpPdfFolder() {
    // The demo's own folder lies in the program's local data folder.
    const QString demoFolder = Database::LocalDataFolder() + QStringLiteral("/labels-out");
    const QString settingsFile = PdfFolder::SettingsFile();
    // An empty result means the setting could not be written; a result other than demoFolder means
    // a folder was set already and is kept.
    const QString configured = PdfFolder::ConfigureIfUnset(demoFolder);
    if (configured.isEmpty()) {
        return QStringLiteral("Could not set PdfFolder in %1: labels print on printers only.\n")
            .arg(settingsFile);
    }
    // Only the demo's own folder is created here, readable by its owner alone.
    if (configured == demoFolder && !MakeOwnerOnlyFolder(demoFolder)) {
        return QStringLiteral("Could not make the PDF folder %1.\n").arg(demoFolder);
    }
    return QStringLiteral("Labels printed on \"%1\" go as PDF files into %2 (PdfFolder in %3).\n")
        .arg(PdfFolder::EntryName(), configured, settingsFile);
}

}  // namespace

QString Setup() {
    const QString path = Database::LocalDatabasePath(QString::fromLatin1(FileName));
    QString report;
    // An existing demo file is neither checked nor filled again.
    if (QFileInfo::exists(path)) {
        report += QStringLiteral("The demo plant is in %1 (left as it is).\n").arg(path);
    } else {
        // The demo file's name is passed as the label data source and the OS user's name as this
        // computer's station code.
        const Options options{DefaultLabelFolder(), QString::fromLatin1(FileName), OsUserName()};
        // The file is created with its first login and filled through the callback; a failure
        // throws before anything below runs.
        EmbeddedDatabase::Create(path, QStringLiteral("sa"), QString::fromLatin1(Password),
                                 [&options](QSqlDatabase db) { Fill(db, options); });
        report += QStringLiteral("Created the demo plant in %1.\n").arg(path);
    }

    CRegAPI settings;
    settings.SetBaseKeyPath(kRegBasePath);
    const QString server =
        settings.GetSetting(kRegAppName, kRegSection, QStringLiteral("Server")).ToText();
    const QString database =
        settings.GetSetting(kRegAppName, kRegSection, QStringLiteral("Database")).ToText();
    // The connection settings are written only when both are empty, so a computer already set up
    // for a real plant keeps its settings.
    if (server.trimmed().isEmpty() && database.trimmed().isEmpty()) {
        settings.SaveSetting(kRegAppName, kRegSection, QStringLiteral("Server"),
                             QString::fromLatin1(Database::LocalServer));
        settings.SaveSetting(kRegAppName, kRegSection, QStringLiteral("Database"),
                             QString::fromLatin1(FileName));
        report +=
            QStringLiteral("The connection settings now name Server \"%1\", Database \"%2\".\n")
                .arg(QString::fromLatin1(Database::LocalServer), QString::fromLatin1(FileName));
    } else if (server.trimmed().compare(QString::fromLatin1(Database::LocalServer),
                                        Qt::CaseInsensitive) == 0 &&
               database.trimmed() == QString::fromLatin1(FileName)) {
        report += QStringLiteral("The connection settings name the demo database.\n");
    } else {
        report += QStringLiteral(
                      "The connection settings name Server \"%1\", Database \"%2\" (left as they "
                      "are; choose Server \"(local)\", Database \"%3\" on the login screen to use "
                      "the demo).\n")
                      .arg(server, database, QString::fromLatin1(FileName));
    }
    // The report gathers one line per step, so the caller prints everything Setup did in one
    // piece.
    report += SetUpPdfFolder();
    report +=
        QStringLiteral("Demo logins, all with the password \"%1\" (for the demo database only):\n")
            .arg(QString::fromLatin1(Password));
    report += LoginList();
    report += QStringLiteral("Start with -STATION:PACK1 to work at a station with a scanner.\n");
    return report;
}

}  // namespace DemoPlant
