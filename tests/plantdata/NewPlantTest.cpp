/*
 * Builds a new plant end to end on SQLite or PostgreSQL: it creates the database with the admin
 * tool, imports a small plant's files, and then prints the case labels of one imported grade into
 * PDFs and decodes them. The fixture hides the engine. Admin picks the command-line target,
 * LabelDataSource prepares how the label dispatcher will reach the database, and
 * ConnectRecordLibrary opens the in-process connection that the printing classes use. Calls in the
 * test must keep this order: create, add-station, LabelDataSource before the import so the
 * settings file names it, import, connect, and only then insert the run and stage and print.
 */
#include "AdminProcess.h"
#include "PrintingTestSupport.h"
#include "ServerTarget.h"

#include "CaseBarcode.h"
#include "Criteria.h"
#include "Database.h"
#include "Grade.h"
#include "LabelJob.h"
#include "LabelQueries.h"
#include "PrizedCase.h"
#include "ProductionSettings.h"
#include "RunLabelJob.h"
#include "TestDatabase.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <memory>

namespace {

// The sa login's password. It is fed to create on stdin and used again to connect to the embedded
// file.
const QByteArray kSaPassword = "sa-secret";

// A plant of its own, written as a spreadsheet saves it with semicolons (a byte order
// mark, CRLF, decimal commas), one file as an editor saves it: two companies, a location,
// a unit, two case profiles, three grades and the production settings.
QMap<QString, QByteArray> SmallPlant(const QString& labelFolder, const QString& dataSource) {
    // Puts the mark in front and ends every row with CRLF, the last row included, so the importer
    // must accept a trailing line end.
    const auto sheet = [](const QStringList& lines) {
        return "\xEF\xBB\xBF" +
               (lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8();
    };
    // The files mix dialects on purpose. locations.csv uses commas and LF while the rest use
    // semicolons, and K95's decimal commas are legal only because its file uses semicolons. A1F's
    // FirstCase 3001 and DefaultProfile K200 are the values the labels must show later. X9 leaves
    // its location, format and profiles empty.
    return {
        {"production-settings.csv",
         sheet({"PlantName;LabelDataSource;LabelFolder;SeasonDate",
                "Harrow Leaf Co-op;" + dataSource + u';' + labelFolder + ";2026-09-01"})},
        {"units.csv", sheet({"Code;Description;SortOrder", "KG;Kilograms;1"})},
        {"location-types.csv", sheet({"Type;Growing", "Growing Location;Y"})},
        {"companies.csv", sheet({"Code;Name;Corporate;Customer;Supplier",
                                 "HLC;Harrow Leaf Co-op;Y;N;N", "MKT;Markham Tobacco;N;Y;N"})},
        {"locations.csv", "Code,Type,Name,Company\nESX,Growing Location,Essex County,HLC\n"},
        {"case-profiles.csv",
         sheet({"Code;Gross;Tare;Net;Unit", "K200;210;10;200;KG", "K95;97,5;2,5;95;KG"})},
        {"grades.csv",
         sheet({"Company;Grade;Year;Description;Location;PrizedCompany;PrizedGrade;LabelFormat;"
                "FirstCase;DefaultProfile;Profiles",
                "MKT;MKT-A1F-26;2026;Bright leaf;ESX;MKT;A1F;StandardCase.btw;3001;K200;K95",
                "MKT;MKT-B2L-26;2026;Lugs;ESX;MKT;B2L;StandardCase.btw;1;K95;",
                "HLC;HLC-X9-26;2026;Fines;;HLC;X9;;1;;"})},
    };
}

// A new plant database made with tolvane-admin create (an embedded file, or a database of
// the test server), the plant's files imported with tolvane-admin import, and a case label
// of an imported grade printed as the print screen prints it: the cases created, then the
// job run through the real dispatcher Quillon into a PDF folder.
class NewPlant : public ::testing::TestWithParam<TestEngine> {
protected:
    // SQLite needs no setup because its file lives in the admin home. A PostgreSQL instance skips
    // itself when the test server cannot be reached.
    void SetUp() override {
        if (GetParam() == TestEngine::Postgres) {
            m_server = std::make_unique<ServerTarget>();
            if (!m_server->Ready()) {
                GTEST_SKIP() << "no PostgreSQL test server (TOLVANE_TEST_PG*)";
            }
        }
    }
    // Closes the process-wide connection that ConnectRecordLibrary opened, so the next engine's
    // instance does not start on the last one's database.
    void TearDown() override { Database::Disconnect(); }

    // tolvane-admin COMMAND TARGET REST..., the server administrator's password first.
    AdminHome::Result Admin(const QString& command, const QStringList& rest,
                            const QByteArray& input = {}) const {
        // On the server the command is followed by the server's own arguments, and the
        // administrator's line comes ahead of any other stdin. On the embedded engine the target
        // is simply the plant file's path.
        if (m_server) {
            return m_home.Run(QStringList{command} + m_server->Arguments() + rest,
                              m_server->AdminLine() + input);
        }
        return m_home.Run(QStringList{command, File()} + rest, input);
    }

    // Used as the target only when no server is set.
    QString File() const { return m_home.Path(QStringLiteral("plant.db")); }

    // The label data source of the new plant: its file, or a PostgreSQL service of this
    // test whose password is in a password file of its own.
    QString LabelDataSource() {
        // For the embedded engine the dispatcher reads the same file the admin tool created.
        if (!m_server) {
            return File();
        }
        const QString service = QStringLiteral("tolvane_new_plant");
        // A service file that holds the host and port from the test environment plus the database
        // and admin role, so the settings only need to carry the service name.
        QFile services(m_home.Path(QStringLiteral("pg_service.conf")));
        services.open(QIODevice::WriteOnly);
        services.write(QStringLiteral("[%1]\nhost=%2\nport=%3\ndbname=%4\nuser=%5\n")
                           .arg(service, qEnvironmentVariable("TOLVANE_TEST_PGHOST"),
                                qEnvironmentVariable("TOLVANE_TEST_PGPORT"), m_server->Name(),
                                m_server->AdminRole())
                           .toUtf8());
        services.close();
        QFile passwords(m_home.Path(QStringLiteral("pgpass")));
        passwords.open(QIODevice::WriteOnly);
        // libpq ignores a password file that group or others can read, so it is limited to the
        // owner.
        passwords.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        QString password = m_server->AdminPassword();
        // Backslashes are doubled before colons are escaped. In the other order the backslash
        // added in front of a colon would be doubled too. For example, a:b\c becomes a\:b\\c.
        password.replace(u'\\', QStringLiteral("\\\\")).replace(u':', QStringLiteral("\\:"));
        // Host and port are wildcards, so the line matches whatever host the service names.
        passwords.write(QStringLiteral("*:*:%1:%2:%3\n")
                            .arg(m_server->Name(), m_server->AdminRole(), password)
                            .toUtf8());
        passwords.close();
        // Held in members rather than locals so both variables stay set for the rest of the test,
        // through the print run.
        m_serviceFile = std::make_unique<ScopedEnv>("PGSERVICEFILE", services.fileName());
        m_passFile = std::make_unique<ScopedEnv>("PGPASSFILE", passwords.fileName());
        // The service name becomes the LabelDataSource cell of production-settings.csv.
        return service;
    }

    // Connects as the server's admin role, or as sa on the local file with the password given to
    // create.
    ConnectOutcome ConnectRecordLibrary() const {
        if (m_server) {
            return Database::Connect(m_server->Server(), m_server->Name(), m_server->AdminRole(),
                                     m_server->AdminPassword());
        }
        return Database::Connect(QString::fromLatin1(Database::LocalServer), File(),
                                 QStringLiteral("sa"), QString::fromLatin1(kSaPassword));
    }

    AdminHome m_home;
    std::unique_ptr<ServerTarget> m_server;
    std::unique_ptr<ScopedEnv> m_serviceFile;
    std::unique_ptr<ScopedEnv> m_passFile;
};

TEST_P(NewPlant, AnEmptyDatabaseTakesThePlantsFilesAndPrintsALabelOfItsOwnGrade) {
    // The server case's AdminLine is sent first and this line follows it.
    AdminHome::Result r = Admin(QStringLiteral("create"), {}, kSaPassword + '\n');
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // PACK1 is the station whose StationID the cases are created on later.
    r = Admin(QStringLiteral("add-station"), {QStringLiteral("PACK1")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();

    // The folder of the shipped StandardCase.btw, so the grade's LabelFormat resolves to a real
    // format.
    const QString labelFolder =
        QFileInfo(ShippedLabel(QStringLiteral("StandardCase.btw"))).absolutePath();
    const QString folder = m_home.Path(QStringLiteral("harrow"));
    QDir().mkpath(folder);
    QStringList files;
    // QMap iterates its keys alphabetically, so files reaches the import in name order, not in the
    // order the kinds depend on.
    const QMap<QString, QByteArray> plant = SmallPlant(labelFolder, LabelDataSource());
    for (auto file = plant.cbegin(); file != plant.cend(); ++file) {
        QFile out(QDir(folder).filePath(file.key()));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(file.value());
        files << out.fileName();
    }
    // The check must count without writing. The real import below reporting every row as inserted
    // shows that nothing was written.
    r = Admin(QStringLiteral("import"), QStringList{QStringLiteral("--check")} + files);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("grades: 3 to insert, 0 to update, 0 unchanged\n")))
        << r.out.toStdString();
    r = Admin(QStringLiteral("import"), files);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // The summaries come in dependency order (settings, units, location types, companies,
    // locations, profiles, grades) even though the files were passed alphabetically, so the import
    // orders the kinds itself.
    EXPECT_TRUE(
        r.out.startsWith(QStringLiteral("production-settings: 1 inserted, 0 updated, 0 unchanged\n"
                                        "units: 1 inserted, 0 updated, 0 unchanged\n"
                                        "location-types: 1 inserted, 0 updated, 0 unchanged\n"
                                        "companies: 2 inserted, 0 updated, 0 unchanged\n"
                                        "locations: 1 inserted, 0 updated, 0 unchanged\n"
                                        "case-profiles: 2 inserted, 0 updated, 0 unchanged\n"
                                        "grades: 3 inserted, 0 updated, 0 unchanged\n"
                                        "Imported into ")))
        << r.out.toStdString();

    // The run that prints the grade: this test's own, until runs are imported too.
    const ConnectOutcome connected = ConnectRecordLibrary();
    // Every later step (Grade, ProductionSettings, Execute, the stage cases) goes through this
    // connection.
    ASSERT_TRUE(connected.IsOpen()) << connected.Reason().toStdString();
    Grade grade;
    // The code is given in lower case while the file holds it in upper case, so the load has to
    // find it regardless of case.
    ASSERT_TRUE(
        grade.LoadWhere(QStringLiteral("GradeCode = ") + SqlText(QStringLiteral("mkt-a1f-26"))));
    ProductionSettings settings;
    // Takes the single settings row that the import inserted.
    ASSERT_TRUE(settings.LoadWhere(QStringLiteral("ProductionSettingsId > 0"), 1));
    const QSqlDatabase db = Database::Connection();
    // A PR run for the grade's company and pack grade. The stage below takes the highest run id,
    // which is this run.
    Database::Execute(
        db,
        QStringLiteral("INSERT INTO productionrun (RunDate, RunSequence, ShiftNumber, "
                       "CustomerCode, RunGradeCode, PackGradeCode, PrizingStatus, "
                       "CompanyId) VALUES (?, 10, 1, 'MKT', 'A1F', 'MKT-A1F-26', 'PR', "
                       "?)"),
        {QDate(2026, 10, 5), grade.CompanyId()});
    // The stage names no profile: its cases take the grade's default, K200.
    Database::Execute(db,
                      QStringLiteral("INSERT INTO prizedheaderstage (ProductionRunId, GradeId, "
                                     "ContainerProfileId, Copies) SELECT MAX(ProductionRunId), ?, "
                                     "0, 1 FROM productionrun"),
                      {grade.GradeId()});
    // One query returns both the stage just inserted and the PACK1 station, so a single next()
    // reads both ids.
    QSqlQuery ids = Database::Execute(
        db, QStringLiteral("SELECT (SELECT MAX(PrizedHeaderStageId) FROM prizedheaderstage), "
                           "(SELECT StationID FROM station WHERE StationCode = 'PACK1')"));
    ASSERT_TRUE(ids.next());
    const int stage = ids.value(0).toInt();
    const int station = ids.value(1).toInt();

    // Comes from the FirstCase cell, 3001, so the two cases are 3001 and 3002.
    const int start = grade.StartCaseDefault();
    EXPECT_EQ(start, 3001);
    PrizedCase cases;
    // Creates two cases on the stage and station starting at 3001, and reports how many it
    // created.
    EXPECT_EQ(cases.CreateStageCases(stage, station, start, 2, 0), 2);
    QTemporaryDir out;
    // Sends the dispatcher's PDF output into a temporary folder that the test then reads.
    const ScopedEnv pdfFolder("QUILLON_PDF_DIR", out.path());
    // The query selects the grade's cases from start to start+1, 3001 to 3002, and the job asks
    // for 2 labels.
    const LabelJob job =
        MakeCaseLabelJob(grade.LabelFormatFile(), QStringLiteral("1"), settings.LabelDataSource(),
                         QStringLiteral("Zebra1"),
                         BuildCaseLabelQuery(grade.GradeId(), grade.PrizedGradeCode(),
                                             grade.PrizedCompanyCode(), grade.GrowingYear(),
                                             QString::number(start), QString::number(start + 1)),
                         2);
    const LabelJobResult result = RunLabelJob(job);
    // The reason is the dispatcher's message when nothing printed.
    ASSERT_TRUE(result.printed) << result.reason.toStdString();

    const QStringList pdfs = FilesIn(out.path());
    // Both labels go into one PDF, one page per case.
    ASSERT_EQ(pdfs.size(), 1);
    const QList<QStringList> pages =
        DecodeAsPrintedAt203Dpi(QDir(out.path()).filePath(pdfs.first()));
    ASSERT_EQ(pages.size(), 2);
    // Page i must carry case 3001+i. Its net weight is 200 because the stage named profile 0 and
    // so took the default K200, not K95.
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(pages[i].size(), 1) << "page " << i + 1;
        const CaseBarcode::Fields fields = CaseBarcode::Decode(pages[i].first());
        EXPECT_TRUE(fields.valid) << pages[i].first().toStdString();
        EXPECT_EQ(fields.companyCode, QStringLiteral("MKT"));
        EXPECT_EQ(fields.gradeCode, QStringLiteral("A1F"));
        EXPECT_EQ(fields.growingYear, 2026);
        EXPECT_EQ(fields.caseNumber, 3001 + i);
        EXPECT_DOUBLE_EQ(fields.netWeight, 200.0);
    }
}

// Each engine gets its own named instance. The PostgreSQL one skips in SetUp when no server is
// configured.
INSTANTIATE_TEST_SUITE_P(Engines, NewPlant,
                         ::testing::Values(TestEngine::Sqlite, TestEngine::Postgres),
                         [](const auto& info) { return EngineName(info.param); });

}  // namespace
