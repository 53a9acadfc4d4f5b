/*
 * Runs the admin program's demo commands in scratch homes and checks the demo plant they produce.
 * AdminHome runs the program as a child process and returns its exit code and output. SettingsOf
 * points this process's settings at the child's config folder, so connection settings can be
 * seeded before a run or read back after it. DemoPlantContent builds the plant for each test on
 * each engine: on SQLite by the real create --demo command, on PostgreSQL by DemoPlant::Fill. Its
 * tests query the rows, replay the scan screen's checks and read user rights, while the label
 * tests look for formats where the built or installed program expects them.
 */
#include "AdminProcess.h"

#include "CRegAPI.h"
#include "CaseBarcode.h"
#include "Container.h"
#include "Criteria.h"
#include "Database.h"
#include "DemoPlant.h"
#include "Grade.h"
#include "GradeCaseListEntry.h"
#include "PrizedHeader.h"
#include "PrizingGradeStatus.h"
#include "TestDatabase.h"
#include "User.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>

#include <memory>
#include <vector>

namespace {

// Latin-1 copy of the demo password. The demo command must print it, and each demo login must
// accept it.
const QString DemoPassword = QString::fromLatin1(DemoPlant::Password);
// A case barcode the demo plant is meant to accept. Cut to its first 29 characters, it must fail
// to decode.
const QString SampleBarcode = QStringLiteral("RBH          80310012150009041");

// Points this process's settings store at the child's settings folder for a while.
class SettingsOf {
public:
    // Saves XDG_CONFIG_HOME as it was before replacing it, and the destructor puts the saved value
    // back, so only code running while the object lives sees the child's folder. The tests scope
    // each instance so it is gone before the program's next run.
    explicit SettingsOf(const AdminHome& home) : m_saved(qgetenv("XDG_CONFIG_HOME")) {
        qputenv("XDG_CONFIG_HOME", home.ConfigFolder().toUtf8());
        m_reg.SetBaseKeyPath(kRegBasePath);
    }
    ~SettingsOf() { qputenv("XDG_CONFIG_HOME", m_saved); }
    // Reads the named value as text from the kRegAppName and kRegSection section under
    // kRegBasePath, the same place Set writes.
    QString Get(const QString& name) const {
        return m_reg.GetSetting(kRegAppName, kRegSection, name).ToText();
    }
    void Set(const QString& name, const QString& value) {
        m_reg.SaveSetting(kRegAppName, kRegSection, name, value);
    }

private:
    QByteArray m_saved;
    CRegAPI m_reg;
};

// The path where the demo command puts its file: DemoPlant::FileName inside the home's
// TolvaneFolder.
QString DemoFile(const AdminHome& home) {
    return home.TolvaneFolder() + u'/' + QString::fromLatin1(DemoPlant::FileName);
}

// A first run on empty settings creates the file and prints its path, the password and each login.
// It also writes Server and Database settings that name the file. A second run must leave the file
// byte for byte as it was and still print the password.
TEST(AdminDemo, CreatesTheDemoOnceAndPointsEmptySettingsAtIt) {
    AdminHome home;
    const AdminHome::Result first = home.Run(QStringList{"demo"});
    ASSERT_EQ(first.exitCode, 0) << first.err.toStdString();
    const QString file = DemoFile(home);
    EXPECT_TRUE(first.out.contains(file));
    EXPECT_TRUE(first.out.contains(DemoPassword));
    for (const QString& login : DemoPlant::Logins()) {
        EXPECT_TRUE(first.out.contains(login)) << login.toStdString();
        // Each login must open the new file with the demo password, and a password with one extra
        // character must be refused.
        EXPECT_TRUE(CanLogin(file, login, DemoPassword)) << login.toStdString();
        EXPECT_FALSE(CanLogin(file, login, DemoPassword + "x")) << login.toStdString();
    }
    {
        SettingsOf settings(home);
        EXPECT_EQ(settings.Get("Server"), "(local)");
        // Database holds only the file name, while the output shows the full path.
        EXPECT_EQ(settings.Get("Database"), QString::fromLatin1(DemoPlant::FileName));
    }

    // Bytes of the first file, compared after the second run to show the file was neither
    // rewritten nor altered.
    const QByteArray made = FileBytes(file);
    const AdminHome::Result second = home.Run(QStringList{"demo"});
    EXPECT_EQ(second.exitCode, 0) << second.err.toStdString();
    EXPECT_TRUE(second.out.contains("left as it is"));
    EXPECT_TRUE(second.out.contains(DemoPassword));
    EXPECT_EQ(FileBytes(file), made);
    // The Tolvane folder must hold only the demo file, so the second run left no copy or other
    // file beside it.
    EXPECT_EQ(QDir(home.TolvaneFolder()).entryList(QDir::Files),
              QStringList{QString::fromLatin1(DemoPlant::FileName)});
}

// Settings already present must survive the demo command unchanged, including a server without a
// database and texts with quotes, semicolons and SQL comment marks. The demo file is still created
// in each case.
TEST(AdminDemo, KeepsConnectionSettingsAlreadyMade) {
    struct Case {
        const char* name;
        QString server;
        QString database;
    };
    const std::vector<Case> cases = {
        {"a plant server", "plant-db:5433", "tavish"},
        {"only a server", "plant-db", ""},
        {"hostile texts", "x'; --%_", "d\"b;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AdminHome home;
        {
            // Seeded in its own scope, so XDG_CONFIG_HOME is restored before the program runs.
            SettingsOf settings(home);
            settings.Set("Server", c.server);
            settings.Set("Database", c.database);
        }
        const AdminHome::Result r = home.Run(QStringList{"demo"});
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_TRUE(r.out.contains("left as they are"));
        EXPECT_TRUE(QFileInfo::exists(DemoFile(home)));
        SettingsOf settings(home);
        EXPECT_EQ(settings.Get("Server"), c.server);
        EXPECT_EQ(settings.Get("Database"), c.database);
    }
}

// The demo plant on each engine: made by the real program on SQLite, written by the same
// code into a fresh PostgreSQL database.
class DemoPlantContent : public ::testing::TestWithParam<TestEngine> {
protected:
    // On SQLite the plant is made by running create --demo and opened under the connection name
    // demo-content for raw queries. Database::Connect then logs in as supervisor with the demo
    // password, and TearDown pairs that login with Disconnect.
    void SetUp() override {
        if (GetParam() == TestEngine::Sqlite) {
            const AdminHome::Result r =
                home.Run(QStringList{"create", "--demo", home.Path("demo.db")});
            ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
            db = Database::OpenSqliteFile(home.Path("demo.db"), "demo-content");
            ASSERT_TRUE(db.isOpen());
            ASSERT_TRUE(
                Database::Connect("(local)", home.Path("demo.db"), "supervisor", DemoPassword));
            return;
        }
        // Without the TOLVANE_TEST_PG settings, the PostgreSQL variant is skipped rather than
        // failed.
        if (!TestDatabase::PostgresAvailable()) {
            GTEST_SKIP() << "TOLVANE_TEST_PG* not set";
        }
        server = std::make_unique<TestDatabase>(TestEngine::Postgres);
        ASSERT_TRUE(server->Ready());
        db = server->Admin();
        // Writes the plant into the server's fresh database through DemoPlant's own code, with
        // fixed label folder and data source texts instead of real paths.
        DemoPlant::Fill(db, {"/labels", "demo-source", "THIS-PC"});
    }
    void TearDown() override {
        // The handle is dropped first, so the named connection has no users left when it is
        // closed.
        db = QSqlDatabase();
        Database::CloseConnection("demo-content");
        // Only the SQLite branch called Database::Connect, and server stays null there, so only
        // that branch disconnects.
        if (!server) {
            Database::Disconnect();
        }
    }

    // Counts the rows of a table or view that meet a WHERE text. For example, Count("users",
    // "UserName = 'sa'") runs SELECT COUNT(*) FROM users WHERE UserName = 'sa'. A query that fails
    // records a failure and returns -1, which fails every comparison the tests make, whether they
    // expect 0, 1 or more.
    int Count(const QString& from, const QString& criteria) {
        QSqlQuery query(db);
        const QString sql = QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2").arg(from, criteria);
        if (!query.exec(sql) || !query.next()) {
            ADD_FAILURE() << sql.toStdString() << ": " << query.lastError().text().toStdString();
            return -1;
        }
        return query.value(0).toInt();
    }

    AdminHome home;
    std::unique_ptr<TestDatabase> server;
    QSqlDatabase db;
};

// Each case must match at least one row, so every state a screen can show exists in the demo. Some
// criteria also check awkward data: 'O''N' is the SQL form of the code O'N, and K_L holds an
// underscore that a LIKE pattern would treat as a wildcard.
TEST_P(DemoPlantContent, CoversWhatTheScreensShow) {
    struct Case {
        const char* what;
        const char* from;
        const char* criteria;
    };
    const std::vector<Case> cases = {
        {"corporate company", "company", "CorporateFlag = 'Y'"},
        {"customer company", "company", "CustomerFlag = 'Y' AND DeletedFlag = 'N'"},
        {"supplier company", "company", "SupplierFlag = 'Y' AND CustomerFlag = 'N'"},
        {"deleted company", "company", "DeletedFlag = 'Y'"},
        {"company code with a quote", "company", "CompanyCode = 'O''N'"},
        {"growing location without a name", "vlocation",
         "LocationTypeId = 1 AND LocationName = ''"},
        {"run missing information", "productionrun", "PrizingStatus = 'MI'"},
        {"run pending", "productionrun", "PrizingStatus = 'UN'"},
        {"run released", "productionrun", "PrizingStatus = 'RL'"},
        {"run prizing now", "productionrun", "PrizingStatus = 'PR'"},
        {"run done", "productionrun", "PrizingStatus = 'CL'"},
        {"stage included", "vprizedheaderstage", "IncludeFlag = 'Y'"},
        {"stage not included", "vprizedheaderstage", "IncludeFlag = 'N'"},
        {"stage with a grade code of its own", "vprizedheaderstage", "ShownGradeCode <> GradeCode"},
        {"grade being prized", "prizedheader", "PrizingState = 1"},
        {"grade just finished", "prizedheader", "PrizingState = 2"},
        {"grade of type STRIP", "vgradelist", "GradeTypeCode = 'STRIP'"},
        {"stem grade in a run", "vprizinggrade", "Category = 'STEM' AND IncludeFlag = 'Y'"},
        {"by-product grade in a run", "vprizinggrade",
         "Category = 'BYPRODUCT' AND IncludeFlag = 'Y'"},
        {"grade type not offered", "gradetype", "SortSequence = 0"},
        {"grade of 2010", "grade", "GrowingYear = 2010 AND DeletedFlag = 'N'"},
        {"grade of 2011", "grade", "GrowingYear = 2011 AND DeletedFlag = 'N'"},
        {"grade with a label format", "grade", "LabelFormatFile LIKE '%/RbhCase.btw'"},
        {"grade with the standard format", "grade", "LabelFormatFile LIKE '%/StandardCase.btw'"},
        {"grade without a label format", "grade", "LabelFormatFile = '' AND GradeTypeId = 1"},
        {"grade with a batch number", "grade", "JtiBatchNo <> ''"},
        {"grade without samples", "grade", "SampleSuppressed = 'Y'"},
        {"inactive grade", "vgradelist", "GradeActiveFlag = 'N' AND DeletedFlag = 'N'"},
        {"grade code with a wildcard", "vgradelist", "CompanyCode = 'K_L'"},
        {"grade with one profile", "grade",
         "(SELECT COUNT(*) FROM gradecase c WHERE c.GradeId = grade.GradeId) = 1"},
        {"grade with several profiles", "grade",
         "(SELECT COUNT(*) FROM gradecase c WHERE c.GradeId = grade.GradeId) > 2"},
        {"grade without profiles", "grade",
         "(SELECT COUNT(*) FROM gradecase c WHERE c.GradeId = grade.GradeId) = 0"},
        {"profile in KG", "vcontainerprofilelist", "UomCode = 'KG'"},
        {"profile in LB", "vcontainerprofilelist", "UomCode = 'LB'"},
        {"profile with an equivalent", "uomconversion", "FromID > 0"},
        {"unit not offered", "unitofmeasure", "SortSequence = 0"},
        {"deleted profile", "containerprofile", "DeletedFlag = 'Y'"},
        {"cases in inventory", "container", "ContainerStatus = 'IN' AND DeletedFlag = 'N'"},
        {"cases of a stage", "vstagecasesummary", "FirstRunCase > 0"},
        {"station with a scanner", "station", "ScannerPort <> 'NONE' AND DeletedFlag = 'N'"},
        {"station without a scanner", "station", "ScannerPort = 'NONE'"},
        {"deleted station", "station", "DeletedFlag = 'Y'"},
        {"station retag", "stationretag", "LastRetag > 0"},
        {"operator without rights", "users",
         "UserName = 'operator' AND AdministratorFlag = 'N' AND ActiveFlag = 'Y' AND UserId NOT "
         "IN (SELECT UserId FROM userrights)"},
        {"supervisor who may update grade cases", "userrights",
         "UserId IN (SELECT UserId FROM users WHERE UserName = 'supervisor') AND RightId IN "
         "(SELECT RightId FROM rights WHERE RightName = 'Can Update Grade Cases')"},
        {"administrator", "users", "AdministratorFlag = 'Y'"},
        {"inactive user", "users", "ActiveFlag = 'N'"},
        {"production settings", "productionsettings",
         "ProductionSettingsId > 0 AND LabelFolder <> '' AND LabelDataSource <> ''"},
        {"user strings of a grade", "userdefinedstring", "TableName = 'Grade'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_GT(Count(QString::fromLatin1(c.from), QString::fromLatin1(c.criteria)), 0);
    }
    EXPECT_EQ(Count("users", "UserName = 'sa'"), 0);  // sa logs in as the built-in administrator
}

// The checks of a scan through the record library, with the criteria texts the scan screen
// builds, in its order. The answer is the first check that fails, or "Scanned OK!".
QString ScanAnswer(const QString& scanned) {
    PrizedHeader header;
    header.DecodeFormat(scanned);
    int unused = 0;
    // A text that does not decode stops here, before any query. The count written to the second
    // argument is not used.
    if (!header.DecodeValid(scanned, unused)) {
        return QStringLiteral("Please Scan Again!");
    }
    Grade grade;
    // Finds the undeleted grade by the decoded company code, grade code and growing year. A
    // barcode of the right grade but another year, like the 2011 copy of the sample in the tests,
    // ends as Can't Find.
    grade.LoadWhere(
        "DeletedFlag = 'N' AND PrizedCompanyCode = " + SqlText(header.DecodeCompanyCode(scanned)) +
        " AND PrizedGradeCode = " + SqlText(header.DecodeGradeCode(scanned)) +
        " AND GrowingYear = " + QString::number(header.DecodeGrowingYear(scanned, 0)));
    if (grade.RecordCount() == 0 || grade.EndOfSet()) {
        return QStringLiteral("Can't Find");
    }
    const QString gradeId = QString::number(grade.GradeId());
    GradeCaseListEntry profiles;
    // A profile must match the grade and the decoded net weight exactly, so the sample's weight
    // changed from 90.41 to 90.40 gives No Case Profile.
    profiles.LoadWhere("GradeId = " + gradeId +
                       " AND NetWeight = " + QString::number(header.DecodeNetWeight(scanned, 0)));
    if (profiles.RecordCount() == 0 || profiles.EndOfSet()) {
        return QStringLiteral("No Case Profile");
    }
    if (grade.GrowingYear() != header.DecodeGrowingYear(scanned, 0)) {
        return QStringLiteral("Growing Year Mismatch");
    }
    Container cases;
    // Refuses a case number of this grade that is still undeleted with status IN. The case the
    // tests mark as shipped (12155) passes this check and scans OK.
    cases.LoadWhere("DeletedFlag = 'N' AND ContainerNumber = " +
                    QString::number(header.DecodeCaseNumber(scanned, 0)) +
                    " AND ContainerStatus = 'IN'  AND GradeId = " + gradeId);
    if (cases.RecordCount() > 0) {
        return QStringLiteral("In Inventory");
    }
    PrizingGradeStatus prizing;
    // Any prizing of the grade's prized code with status 2 or 1 stops the scan. This check comes
    // last, so a case that is both in inventory and being prized reports In Inventory.
    prizing.LoadWhere(
        "PrizedGradeCode = " + SqlText(grade.PrizedGradeCode()) + " AND PrizingStatus In (2, 1)", 1,
        0, 0);
    if (prizing.RecordCount() > 0) {
        return QStringLiteral("Currently Prizing");
    }
    return QStringLiteral("Scanned OK!");
}

// Each barcode is meant to stop at one of ScanAnswer's checks, or at none. A case that fails
// several checks reports the first one in ScanAnswer's order.
TEST_P(DemoPlantContent, SampleBarcodeScansOkAndOthersFailWhereTheyShould) {
    struct Case {
        QString scanned;
        const char* answer;
    };
    const std::vector<Case> cases = {
        {SampleBarcode, "Scanned OK!"},
        {CaseBarcode::EncodeFormat1("RBH", "803", 2010, 12149, 90.41), "In Inventory"},
        {CaseBarcode::EncodeFormat1("RBH", "803", 2010, 12155, 90.41), "Scanned OK!"},  // shipped
        {CaseBarcode::EncodeFormat1("RBH", "803", 2010, 12150, 90.40), "No Case Profile"},
        {CaseBarcode::EncodeFormat1("RBH", "803", 2011, 12150, 90.41), "Can't Find"},
        {CaseBarcode::EncodeFormat1("RBH", "805", 2011, 900, 200), "Currently Prizing"},
        {CaseBarcode::EncodeFormat1("RBH", "804", 2010, 900, 200), "Currently Prizing"},
        {CaseBarcode::EncodeFormat3("O'N", "B2O", 2011, 77, 90.41, "PO 1"), "Scanned OK!"},
        {CaseBarcode::EncodeFormat1("OLD", "701", 2010, 5, 90.41), "Can't Find"},
        {SampleBarcode.left(29), "Please Scan Again!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scanned.toStdString());
        EXPECT_EQ(ScanAnswer(c.scanned), QString::fromLatin1(c.answer));
    }
}

// The rights as the permission check of the program reads them.
TEST_P(DemoPlantContent, UsersHoldTheirRights) {
    struct Case {
        const char* user;
        const char* right;
        PermissionAnswer result;
    };
    // For Can Rename Grades the check answers InvalidCheck, even for the supervisor, which the
    // tests keep apart from NotHeld.
    const std::vector<Case> cases = {
        {"supervisor", "Can Update Grade Cases", PermissionAnswer::Held},
        {"operator", "Can Update Grade Cases", PermissionAnswer::NotHeld},
        {"former", "Can Update Grade Cases", PermissionAnswer::NotHeld},
        {"supervisor", "Can Rename Grades", PermissionAnswer::InvalidCheck},
        {"supervisor", "Can Start Prizing", PermissionAnswer::Held},
        {"supervisor", "Can Plan Runs", PermissionAnswer::NotHeld},
        {"manager", "Can Plan Runs", PermissionAnswer::Held},
        {"manager", "Can Start Prizing", PermissionAnswer::Held},
        {"operator", "Can Plan Runs", PermissionAnswer::NotHeld},
        {"operator", "Can Start Prizing", PermissionAnswer::NotHeld},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.user) + " / " + c.right);
        User user;
        user.LoadWhere("UserName = " + SqlText(QString::fromLatin1(c.user)));
        // An ASSERT inside the loop ends the whole test at the first user that does not load.
        ASSERT_FALSE(user.EndOfSet());
        EXPECT_EQ(user.CheckPermission(QString::fromLatin1(c.right), -1), c.result);
    }
    // The manager, who holds both rights above, must also be flagged as an administrator.
    User manager;
    manager.LoadWhere("UserName = 'manager'");
    EXPECT_EQ(manager.AdministratorFlag(), "Y");
}

// Inserts without CompanyId, so the engine picks the key. The key must be above 7, past the demo
// companies, on both engines.
TEST_P(DemoPlantContent, NewRowsGetKeysPastTheDemoRows) {
    QSqlQuery insert(db);
    ASSERT_TRUE(insert.exec("INSERT INTO company (CompanyCode, CompanyName) VALUES ('NEW', 'New')"))
        << insert.lastError().text().toStdString();
    EXPECT_EQ(Count("company", "CompanyCode = 'NEW' AND CompanyId > 7"), 1);
}

// Runs each DemoPlantContent test once per engine, named after the engine by EngineName.
INSTANTIATE_TEST_SUITE_P(Engines, DemoPlantContent,
                         ::testing::Values(TestEngine::Sqlite, TestEngine::Postgres),
                         [](const auto& info) { return EngineName(info.param); });

// The label formats that the demo's grades name are the ones shipped with the program.
TEST(DemoPlantLabels, GradesNameShippedLabelFormats) {
    AdminHome home;
    ASSERT_EQ(home.Run(QStringList{"create", "--demo", home.Path("demo.db")}).exitCode, 0);
    QStringList files;
    QString folder;
    {
        // The query handles live in this block, so they are gone before CloseConnection.
        QSqlDatabase db = Database::OpenSqliteFile(home.Path("demo.db"), "demo-labels");
        QSqlQuery query(db);
        ASSERT_TRUE(
            query.exec("SELECT DISTINCT LabelFormatFile FROM grade WHERE LabelFormatFile <> ''"));
        while (query.next()) {
            files << query.value(0).toString();
        }
        ASSERT_TRUE(query.exec("SELECT LabelFolder, LabelDataSource FROM productionsettings"));
        ASSERT_TRUE(query.next());
        folder = query.value(0).toString();
        // The label data source must be the database file the command created.
        EXPECT_EQ(query.value(1).toString(), home.Path("demo.db"));
    }
    Database::CloseConnection("demo-labels");
    // The label folder must be the canonical path of share/tolvane/labels beside the build's bin
    // folder, the same layout an install uses.
    EXPECT_EQ(folder, QFileInfo(BinFolder() + "/../share/tolvane/labels").canonicalFilePath());
    // The demo's grades must name exactly two distinct formats, and each must lie inside that
    // folder and exist as a file.
    EXPECT_EQ(files.size(), 2);
    for (const QString& file : files) {
        EXPECT_TRUE(file.startsWith(folder + u'/'));
        EXPECT_TRUE(QFileInfo(file).isFile()) << file.toStdString();
    }
}

// The installed layout, away from the build tree: the programs in <prefix>/bin, the shipped
// formats in <prefix>/share/tolvane/labels (as the package lays them out under /usr). The
// demo made by that tolvane-admin names that folder, and that Quillon prints a case label
// of it.
TEST(DemoPlantLabels, InstalledProgramsFindTheShippedFormatsBesideThem) {
    AdminHome home;
    const QString bin = home.Path("prefix/bin");
    const QString labels = home.Path("prefix/share/tolvane/labels");
    ASSERT_TRUE(QDir().mkpath(bin) && QDir().mkpath(labels) && QDir().mkpath(home.Path("out")));
    for (const QString& program : {QStringLiteral("tolvane-admin"), QStringLiteral("Quillon")}) {
        ASSERT_TRUE(QFile::copy(BinFolder() + u'/' + program, bin + u'/' + program))
            << program.toStdString();
    }
    // The shipped .btw formats are copied from the source tree's labels folder, which
    // TOLVANE_SOURCE_DIR names.
    const QDir shipped(qEnvironmentVariable("TOLVANE_SOURCE_DIR") + QStringLiteral("/labels"));
    for (const QString& format : shipped.entryList({QStringLiteral("*.btw")}, QDir::Files)) {
        ASSERT_TRUE(QFile::copy(shipped.filePath(format), labels + u'/' + format));
    }

    // Runs a program with the home's environment plus QUILLON_PDF_DIR pointing at out. It waits up
    // to 60 seconds and returns the exit code and standard error.
    const auto run = [&home](const QString& program, const QStringList& arguments) {
        QProcess process;
        process.setEnvironment(home.Environment() +
                               QStringList{"QUILLON_PDF_DIR=" + home.Path("out")});
        process.start(program, arguments);
        process.waitForFinished(60000);
        return std::pair{process.exitCode(), QString::fromUtf8(process.readAllStandardError())};
    };
    const auto [created, createError] =
        run(bin + "/tolvane-admin", {"create", "--demo", home.Path("demo.db")});
    ASSERT_EQ(created, 0) << createError.toStdString();
    QString folder;
    {
        QSqlDatabase db = Database::OpenSqliteFile(home.Path("demo.db"), "installed-labels");
        QSqlQuery query(db);
        ASSERT_TRUE(query.exec("SELECT LabelFolder FROM productionsettings"));
        ASSERT_TRUE(query.next());
        folder = query.value(0).toString();
    }
    Database::CloseConnection("installed-labels");
    // The copied tolvane-admin must name the prefix's own labels folder, in canonical form, not
    // the build tree's folder.
    EXPECT_EQ(folder, QFileInfo(labels).canonicalFilePath());

    // All of Quillon's options go in one argument string, each value in brackets. The query
    // selects case 5001 from vprizedcaselabel.
    const auto [printed, printError] =
        run(bin + "/Quillon",
            {"-f[" + folder + "/StandardCase.btw] -c[1] -d[" + home.Path("demo.db") +
             "] -p[] -s[select * from vprizedcaselabel where containernumber = 5001]"});
    EXPECT_EQ(printed, 0) << printError.toStdString();
    // Exactly one PDF in out shows that the label was printed into QUILLON_PDF_DIR.
    EXPECT_EQ(QDir(home.Path("out")).entryList({QStringLiteral("*.pdf")}, QDir::Files).size(), 1);
}

}  // namespace
