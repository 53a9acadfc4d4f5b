/*
 * Tests the admin program's import and export commands, run through AdminHome against a SQLite
 * file that SetUp creates with the create command. Each test writes CSV inputs into the home
 * folder and runs command lines. It then checks the exit code and the exact standard output and
 * standard error text. Afterwards it reads the database directly through a named connection that
 * is opened and closed for each query. The tests expect exit code 2 with the usage text for bad
 * command lines, 1 for a refused import and 0 for success.
 */
#include "AdminProcess.h"

#include "Database.h"
#include "Schema.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSqlQuery>

#include <vector>

namespace {

// tolvane-admin import and export on an embedded database made by tolvane-admin create.
class AdminPlantData : public ::testing::Test {
protected:
    void SetUp() override {
        // Creates the database file, feeding one line on standard input. The ASSERT stops every
        // test if creation fails.
        const AdminHome::Result r = home.Run(QStringList{"create", File()}, "sa-secret\n");
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    }

    QString File() const { return home.Path(QStringLiteral("plant.db")); }

    // Writes a file of the given lines into the home and returns its path.
    QString Write(const QString& name, const QByteArray& bytes) const {
        QFile file(home.Path(name));
        // Parent folders are made first, so names such as in/companies.csv work. The returned path
        // is the one the program's messages quote.
        QDir().mkpath(QFileInfo(file).absolutePath());
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        return file.fileName();
    }

    QVariant Scalar(const QString& sql) const {
        QVariant value;
        {
            QSqlDatabase db = Database::OpenSqliteFile(File(), QStringLiteral("plant-data-read"));
            QSqlQuery query(db);
            if (query.exec(sql) && query.next()) {
                value = query.value(0);
            }
        }
        Database::CloseConnection(QStringLiteral("plant-data-read"));
        return value;
    }

    AdminHome home;
};

TEST_F(AdminPlantData, CommandLinesThatCannotBeCarriedOutAreRefusedWithTheUsage) {
    const QString companies = Write("companies.csv", "Code\nRBH\n");
    const QString misnamed = Write("firms.csv", "Code\nRBH\n");
    struct Case {
        const char* name;
        QStringList arguments;
        const char* message;
    };
    // The four import cases show the kind being taken from the file name or from --kind. A name
    // that matches no kind is refused with the list of kinds.
    const std::vector<Case> cases = {
        {"no file", {"import", File()}, "Wrong number of arguments."},
        {"a file not named after a kind",
         {"import", File(), misnamed},
         "is not named after a kind (production-settings.csv, units.csv"},
        {"an unknown kind",
         {"import", File(), "--kind", "firms", misnamed},
         "There is no kind \"firms\"; the kinds are production-settings, units"},
        {"no folder", {"export", File()}, "Wrong number of arguments."},
        {"an empty folder name", {"export", File(), ""}, "The folder name must not be empty."},
        {"an unknown kind to export",
         {"export", File(), home.Path("out"), "shifts"},
         "There is no kind \"shifts\""},
        {"--check of export",
         {"export", "--check", File(), home.Path("out")},
         "Unknown option --check."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const AdminHome::Result r = home.Run(c.arguments);
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.message))) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QStringLiteral("tolvane-admin import TARGET [--check]")));
    }
    // None of the refused exports created its folder, and no company row exists.
    EXPECT_FALSE(QFileInfo::exists(home.Path("out")));
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM company").toInt(), 0);
    Q_UNUSED(companies);
}

TEST_F(AdminPlantData, ARefusedImportListsEveryProblemOnStandardErrorAndWritesNothing) {
    const QString companies = Write("in/companies.csv", "Code,Name\nRBH,Rothbury\nJTI,Jarrow\n");
    const QString grades =
        Write("in/grades.csv", "Company,Grade,Year\nRBH,R-1,1999\nXYZ,X-1,2026\n");
    // The companies file is valid, yet nothing is imported because the grades file has problems.
    const AdminHome::Result r = home.Run(QStringList{"import", File(), companies, grades});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
    EXPECT_EQ(r.err, QStringLiteral("tolvane-admin: Nothing was imported: 2 problems.\n") + grades +
                         QStringLiteral(" line 2, column Year, value \"1999\": must be a whole "
                                        "number from 2000 to 2099\n") +
                         grades +
                         QStringLiteral(" line 3, column Company, value \"XYZ\": neither the "
                                        "database nor this import holds the company \"XYZ\"\n"));
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM company").toInt(), 0);
}

TEST_F(AdminPlantData, FilesOfOneKindAreOneImportAndAKeyInTwoOfThemIsNamedWithBoth) {
    const QString first = Write("a/2025.csv", "Code,Name\nRBH,Rothbury\nJTI,Jarrow\n");
    const QString second = Write("b/2026.csv", "Code,Name\nALG,Allgrove\nrbh,Rothbury Hall\n");
    AdminHome::Result r =
        home.Run(QStringList{"import", File(), "--kind", "companies", first, second});
    EXPECT_EQ(r.exitCode, 1);
    // rbh is refused against RBH, so company codes clash regardless of case. The message names
    // both files and both lines.
    EXPECT_TRUE(r.err.contains(second +
                               QStringLiteral(" line 3: names the company \"rbh\" again "
                                              "(line 2 of ") +
                               first + QStringLiteral(" names it first)")))
        << r.err.toStdString();

    const QString third = Write("c/2026.csv", "Code,Name\nALG,Allgrove\n");
    // The --kind=companies form is also accepted. ALG, RBH and JTI make 3 inserted rows.
    r = home.Run(QStringList{"import", File(), "--kind=companies", first, third});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, QStringLiteral("companies: 3 inserted, 0 updated, 0 unchanged\nImported into "
                                    "the file ") +
                         File() + QStringLiteral(".\n"));
}

TEST_F(AdminPlantData, ExportWritesTheKindsNamedOrAll) {
    const QString companies = Write("in/companies.csv", "Code,Name\nRBH,Rothbury\nJTI,Jarrow\n");
    ASSERT_EQ(home.Run(QStringList{"import", File(), companies}).exitCode, 0);

    // The kind name Companies is accepted in a different case.
    AdminHome::Result r = home.Run(QStringList{"export", File(), home.Path("some"), "Companies"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, QStringLiteral("Wrote companies.csv (2 rows) into %1 from the file %2.\n")
                         .arg(home.Path("some"), File()));
    EXPECT_EQ(QDir(home.Path("some")).entryList(QDir::Files), QStringList{"companies.csv"});
    // The file starts with a UTF-8 byte order mark and uses CRLF line ends. Rows come sorted by
    // code, JTI before RBH, even though RBH was imported first. The flag columns read N.
    EXPECT_EQ(FileBytes(home.Path("some/companies.csv")),
              QByteArray("\xEF\xBB\xBF"
                         "Code,Name,Corporate,Customer,Supplier,Deleted\r\n"
                         "JTI,Jarrow,N,N,N,N\r\nRBH,Rothbury,N,N,N,N\r\n"));

    r = home.Run(QStringList{"export", File(), home.Path("all")});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    // Exporting with no kind named writes one file per kind, 10 in all.
    EXPECT_EQ(QDir(home.Path("all")).entryList(QDir::Files).size(), 10);
}

// A database of the schema before profiles had codes: the import and export bring it up to
// date, and its profiles, named by their numbers, take the codes of rows with their weights.
TEST_F(AdminPlantData, AnOlderDatabaseIsBroughtUpToDateAndItsProfilesTakeCodes) {
    // The file is migrated only to schema version 4 and gets one profile, id 7, with no code.
    const QString old = home.Path("old.db");
    {
        QFile(old).open(QIODevice::WriteOnly);
        QSqlDatabase db = Database::OpenSqliteFile(old, QStringLiteral("plant-data-old"));
        Schema::Migrate(db, 4);
        QSqlQuery query(db);
        ASSERT_TRUE(
            query.exec("INSERT INTO unitofmeasure (UomId, UomCode, SortSequence) VALUES "
                       "(1, 'KG', 1)"));
        ASSERT_TRUE(
            query.exec("INSERT INTO containerprofile (ContainerProfileId, GrossWeight, "
                       "TareWeight, NetWeight, WeightUomId) VALUES (7, 92.91, 2.5, 90.41, "
                       "1)"));
    }
    Database::CloseConnection(QStringLiteral("plant-data-old"));

    // The export is what brings the file up to date. A profile without a code is written as #7,
    // and weights have two decimals, so 2.5 becomes 2.50.
    AdminHome::Result r = home.Run(QStringList{"export", old, home.Path("out"), "case-profiles"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(FileBytes(home.Path("out/case-profiles.csv"))
                    .endsWith("\r\n#7,92.91,2.50,90.41,KG,,N\r\n"));

    const QString profiles =
        Write("in/case-profiles.csv", "Code,Gross,Tare,Net,Unit\nKG90,92.91,2.50,90.41,KG\n");
    // The imported row has the same weights as profile 7. It updates that profile with the code
    // KG90 rather than inserting a new one: 0 inserted, 1 updated.
    r = home.Run(QStringList{"import", old, profiles});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.startsWith("case-profiles: 0 inserted, 1 updated, 0 unchanged\n"))
        << r.out.toStdString();
    {
        QSqlDatabase db = Database::OpenSqliteFile(old, QStringLiteral("plant-data-old"));
        // The file is now at the latest schema, still with the single profile 7.
        EXPECT_EQ(Schema::CurrentVersion(db), Schema::LatestVersion());
        QSqlQuery query(db);
        ASSERT_TRUE(query.exec("SELECT ContainerProfileId, ProfileCode FROM containerprofile"));
        ASSERT_TRUE(query.next());
        EXPECT_EQ(query.value(0).toInt(), 7);
        EXPECT_EQ(query.value(1).toString(), QStringLiteral("KG90"));
        EXPECT_FALSE(query.next());
    }
    Database::CloseConnection(QStringLiteral("plant-data-old"));
}

}  // namespace
