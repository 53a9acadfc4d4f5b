/*
 * Checks where PDF label output goes. The PdfFolder setting is read from quillon.conf, and
 * QUILLON_PDF_DIR overrides it. The printer list gains a PDF entry once a folder is set. Jobs run
 * through the real dispatcher and through the tolvane-admin demo end up in the right place.
 * ScopedQuillonConf and ScopedEnv set the settings file and the variable for one scope, so each
 * case runs on its own settings. Printers::setTestPrinters replaces the printer list until
 * clearTestPrinters is called.
 */
#include "Database.h"
#include "DemoPlant.h"
#include "LabelJob.h"
#include "LabelQueries.h"
#include "PdfFolder.h"
#include "Printers.h"
#include "PrintingTestSupport.h"
#include "RunLabelJob.h"
#include "TestDatabase.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPrinterInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

namespace {

// The PDF folder setting as Tolvane and Quillon both read it: quillon.conf, overridden by
// QUILLON_PDF_DIR.
TEST(PdfFolder, TheSettingsFileAndTheOverride) {
    // The what field names the case. conf is the file's text and override the variable's value.
    // configured is what the file alone gives, and forEntry is the folder the PDF entry uses.
    struct Case {
        const char* what;
        QByteArray conf;
        const char* override;
        const char* configured;
        const char* forEntry;
    };
    // Values are trimmed, and '/srv/labels out' keeps its inner blank. A blank value counts as
    // unset, and only the [Output] group is read. A non-empty override wins for ForEntry, while
    // Configured still reports the file.
    const Case cases[] = {
        {"nothing set", "", "", "", ""},
        {"the settings file", "[Output]\nPdfFolder = /srv/labels out \n", "", "/srv/labels out",
         "/srv/labels out"},
        {"a blank setting", "[Output]\nPdfFolder=   \n", "", "", ""},
        {"another group", "[Input]\nPdfFolder=/srv/x\n", "", "", ""},
        {"the override alone", "", "/tmp/x", "", "/tmp/x"},
        {"the override wins", "[Output]\nPdfFolder=/srv/labels\n", " /tmp/x ", "/srv/labels",
         "/tmp/x"},
    };
    for (const Case& c : cases) {
        const ScopedQuillonConf conf(c.conf);
        const ScopedEnv override("QUILLON_PDF_DIR", QString::fromUtf8(c.override));
        EXPECT_EQ(PdfFolder::Configured(), QString::fromUtf8(c.configured)) << c.what;
        // Override is the variable trimmed, so ' /tmp/x ' reads as '/tmp/x', and an unset or empty
        // variable gives an empty string.
        EXPECT_EQ(PdfFolder::Override(), QString::fromUtf8(c.override).trimmed()) << c.what;
        EXPECT_EQ(PdfFolder::ForEntry(), QString::fromUtf8(c.forEntry)) << c.what;
    }
}

// Setting the folder keeps one that is set, and keeps the file's other settings.
TEST(PdfFolder, ConfigureIfUnsetKeepsWhatIsThere) {
    {
        // With no settings, the given folder is written and returned.
        const ScopedQuillonConf none("");
        EXPECT_EQ(PdfFolder::ConfigureIfUnset(QStringLiteral("/srv/new")),
                  QStringLiteral("/srv/new"));
        EXPECT_EQ(PdfFolder::Configured(), QStringLiteral("/srv/new"));
    }
    {
        // A file of another length than the one before: Qt's settings rereads a file whose
        // size or time changed, and two writes within one tick of the file system's clock
        // have the same time.
        const ScopedQuillonConf set(
            ScopedQuillonConf::PdfFolderSetting(QStringLiteral("/srv/older")));
        // A folder that is already set is kept and returned in place of the given one.
        EXPECT_EQ(PdfFolder::ConfigureIfUnset(QStringLiteral("/srv/new")),
                  QStringLiteral("/srv/older"));
        EXPECT_EQ(PdfFolder::Configured(), QStringLiteral("/srv/older"));
    }
    {
        // An empty PdfFolder counts as unset and is replaced, and the [Station] group's Line=7
        // survives the rewrite.
        const ScopedQuillonConf other("[Output]\nPdfFolder=\n[Station]\nLine=7\n");
        EXPECT_EQ(PdfFolder::ConfigureIfUnset(QStringLiteral("/srv/new")),
                  QStringLiteral("/srv/new"));
        QFile file(PdfFolder::SettingsFile());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        EXPECT_TRUE(text.contains("PdfFolder=/srv/new")) << text.constData();
        EXPECT_TRUE(text.contains("Line=7")) << text.constData();
    }
}

// The print screens' list: the system's printers, then the PDF entry whenever a PDF
// folder is set; the default is the system's, or the PDF entry on a station that has none.
TEST(Printers, ThePdfEntryFollowsTheSystemsPrintersWhenAFolderIsSet) {
    // Drops any list an earlier test installed, so the system's own printers are compared.
    Printers::clearTestPrinters();
    const QStringList system = QPrinterInfo::availablePrinterNames();
    const QString systemDefault = QPrinterInfo::defaultPrinterName();
    const QString entry = PdfFolder::EntryName();
    EXPECT_EQ(entry, QStringLiteral("PDF Folder"));
    EXPECT_TRUE(entry.contains(u' ')) << "a CUPS queue name never holds a blank";
    EXPECT_FALSE(system.contains(entry));

    struct Case {
        const char* what;
        QByteArray conf;
        const char* override;
        bool listed;
    };
    const Case cases[] = {
        {"no folder", "", "", false},
        {"a blank folder", "[Output]\nPdfFolder= \n", "", false},
        {"quillon.conf", ScopedQuillonConf::PdfFolderSetting(QStringLiteral("/srv/labels")), "",
         true},
        {"QUILLON_PDF_DIR", "", "/tmp/labels", true},
    };
    for (const Case& c : cases) {
        const ScopedQuillonConf conf(c.conf);
        const ScopedEnv override("QUILLON_PDF_DIR", QString::fromUtf8(c.override));
        // The entry comes after the system's printers, and only when a non-blank folder is set by
        // the file or the variable.
        const QStringList expected = c.listed ? system + QStringList{entry} : system;
        EXPECT_EQ(Printers::Names(), expected) << c.what;
        // The PDF entry is the default only on a station whose system has no default printer;
        // otherwise the system's default stays.
        const QString expectedDefault = systemDefault.isEmpty() && c.listed ? entry : systemDefault;
        EXPECT_EQ(Printers::DefaultName(), expectedDefault) << c.what;
    }
}

// A test's own printer list replaces the whole list, PDF entry and all.
TEST(Printers, TestPrintersReplaceTheWholeList) {
    const ScopedQuillonConf conf(
        ScopedQuillonConf::PdfFolderSetting(QStringLiteral("/srv/labels")));
    // An empty default here makes DefaultName empty even with a folder configured; after clearing,
    // the PDF entry is back at the end of the list.
    Printers::setTestPrinters({QStringLiteral("Zebra")}, QString());
    EXPECT_EQ(Printers::Names(), QStringList{QStringLiteral("Zebra")});
    EXPECT_EQ(Printers::DefaultName(), QString());
    Printers::clearTestPrinters();
    EXPECT_EQ(Printers::Names().last(), PdfFolder::EntryName());
}

TEST(Printers, FillListSelectsTheDefaultOrElseTheFirstPrinter) {
    struct Case {
        QStringList names;
        QString defaultName;
        int selected;
    };
    const Case cases[] = {
        {{"Zebra", "Line 2", "PDF Folder"}, "Line 2", 1},
        {{"Zebra", "Line 2"}, "line 2", 0},
        {{"Zebra", "Line 2"}, "", 0},
        {{}, "Zebra", -1},
    };
    // The stray item checks that FillList empties the combo box before filling it.
    QComboBox list;
    list.addItem(QStringLiteral("left over"));
    for (const Case& c : cases) {
        Printers::setTestPrinters(c.names, c.defaultName);
        Printers::FillList(&list);
        QStringList shown;
        for (int i = 0; i < list.count(); ++i) {
            shown << list.itemText(i);
        }
        EXPECT_EQ(shown, c.names);
        EXPECT_EQ(list.currentIndex(), c.selected) << c.defaultName.toStdString();
    }
    Printers::clearTestPrinters();
}

// Jobs through the real dispatcher on a station whose quillon.conf sets a PDF folder: the
// PDF entry's jobs land in the folder, a real printer's jobs still go to the printer.
class PdfFolderJobs : public ::testing::Test {
protected:
    // One company row and two copies per job; the tests below expect two pages.
    void SetUp() override {
        m_db.Insert(QStringLiteral("company"), QStringLiteral("CompanyId"),
                    QStringLiteral("CompanyCode, CompanyName"), {"FWK", "Ferrowick"});
        QFile format(m_files.filePath(QStringLiteral("PdfFolderJob.btw")));
        ASSERT_TRUE(format.open(QIODevice::WriteOnly));
        format.write(
            "tolvane-label version=1\nlabel width=50 height=30\n"
            "text x=2 y=2 value=\"{CompanyCode}\"\n");
        m_format = format.fileName();
    }

    LabelJob Job(const QString& printer) const {
        return MakeCaseLabelJob(m_format, QStringLiteral("2"), m_db.Name(), printer,
                                QStringLiteral("select CompanyCode from company"));
    }

    // Declared first, so the variable is cleared before the other members are built and stays
    // cleared for the fixture's whole life; only quillon.conf decides the folder.
    const ScopedEnv m_noOverride{"QUILLON_PDF_DIR", QString()};
    TestDatabase m_db;
    QTemporaryDir m_files;
    QTemporaryDir m_pdfFolder;
    QString m_format;
};

TEST_F(PdfFolderJobs, AJobForThePdfEntryIsWrittenIntoTheConfiguredFolder) {
    const ScopedQuillonConf conf(ScopedQuillonConf::PdfFolderSetting(m_pdfFolder.path()));

    // The job names the PDF entry as its printer, so the dispatcher writes one PDF into the
    // configured folder.
    const LabelJobResult result = RunLabelJob(Job(PdfFolder::EntryName()));

    EXPECT_TRUE(result.printed) << result.reason.toStdString();
    const QStringList files = FilesIn(m_pdfFolder.path());
    ASSERT_EQ(files.size(), 1);
    EXPECT_EQ(PdfPageCount(m_pdfFolder.filePath(files.first())), 2);
}

TEST_F(PdfFolderJobs, AJobForThePdfEntryWithoutAFolderDoesNotPrint) {
    // With no folder at all, the dispatcher refuses the PDF entry, and its message names the
    // settings file.
    const ScopedQuillonConf none("");

    const LabelJobResult result = RunLabelJob(Job(PdfFolder::EntryName()));

    EXPECT_FALSE(result.printed);
    EXPECT_EQ(result.reason,
              QStringLiteral("Quillon: The printer \"PDF Folder\" writes PDF files into the PDF "
                             "folder, but no PdfFolder is set in %1.")
                  .arg(PdfFolder::SettingsFile()));
}

// A real printer named by the job is printed on, although the station has a PDF folder:
// here the test CUPS daemon's cups-pdf queue (scripts/cups-test.sh).
TEST_F(PdfFolderJobs, AJobForARealPrinterPrintsThereThoughAFolderIsConfigured) {
    // The test CUPS queue and its output folder come from the environment; unless both are set,
    // the test is skipped rather than failed.
    const QString queue = qEnvironmentVariable("TOLVANE_TEST_CUPS_QUEUE");
    const QString out = qEnvironmentVariable("TOLVANE_TEST_CUPS_OUT");
    if (queue.isEmpty() || out.isEmpty()) {
        GTEST_SKIP() << "no test CUPS daemon (scripts/cups-test.sh start sets TOLVANE_TEST_CUPS_*)";
    }
    const ScopedQuillonConf conf(ScopedQuillonConf::PdfFolderSetting(m_pdfFolder.path()));
    // PDFs already in the output folder are listed first, so PrintedByCups can pick out the one
    // this job added.
    const QStringList before = QDir(out).entryList({QStringLiteral("*.pdf")}, QDir::Files);

    const LabelJobResult result = RunLabelJob(Job(queue));

    EXPECT_TRUE(result.printed) << result.reason.toStdString();
    // The configured PDF folder stays empty, because a real queue name does not go through it.
    EXPECT_TRUE(FilesIn(m_pdfFolder.path()).isEmpty());
    const QStringList printed =
        PrintedByCups(queue, out, before, QStringLiteral("Quillon_PdfFolderJob.btw"));
    ASSERT_EQ(printed.size(), 1);
    EXPECT_EQ(PdfPageCount(QDir(out).filePath(printed.first())), 2);
}

// "tolvane-admin demo" (what ./scripts/run.sh runs first) gives a station without a printer
// the PDF folder <data folder>/labels-out, and leaves a folder the station names alone.
TEST(DemoPlantPdfFolder, TheDemoSetsThePdfFolderUnlessOneIsSet) {
    // A variable set from outside would hide what the demo wrote into quillon.conf.
    const ScopedEnv noOverride("QUILLON_PDF_DIR", QString());
    const QString admin =
        qEnvironmentVariable("TOLVANE_BIN_DIR") + QStringLiteral("/tolvane-admin");
    const QString demoFolder = Database::LocalDataFolder() + QStringLiteral("/labels-out");
    struct Case {
        const char* what;
        QByteArray conf;
        QString expected;
    };
    const Case cases[] = {
        {"no quillon.conf", "", demoFolder},
        {"a folder of the station's own",
         ScopedQuillonConf::PdfFolderSetting(QStringLiteral("/srv/labels")),
         QStringLiteral("/srv/labels")},
    };
    for (const Case& c : cases) {
        const ScopedQuillonConf conf(c.conf);
        // Each case runs the demo on its own settings file; the demo must succeed and print the
        // folder it ended with.
        const ToolRun demo = RunTool(admin, {QStringLiteral("demo")});
        ASSERT_EQ(demo.exitCode, 0) << c.what << ": " << demo.err.toStdString();
        EXPECT_EQ(PdfFolder::Configured(), c.expected) << c.what;
        EXPECT_TRUE(demo.out.contains(c.expected)) << c.what << ": " << demo.out.toStdString();
    }
    // The demo creates its own folder but not the folder the station named.
    EXPECT_TRUE(QFileInfo(demoFolder).isDir());
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/srv/labels")));
}

// The demo's own stem label job for the PDF entry lands in the demo's PDF folder: the
// demo's data source and label folder as the demo set them up.
TEST(DemoPlantPdfFolder, TheDemosLabelsPrintIntoItsPdfFolder) {
    const ScopedEnv noOverride("QUILLON_PDF_DIR", QString());
    const ScopedQuillonConf none("");
    const ToolRun demo =
        RunTool(qEnvironmentVariable("TOLVANE_BIN_DIR") + QStringLiteral("/tolvane-admin"),
                {QStringLiteral("demo")});
    ASSERT_EQ(demo.exitCode, 0) << demo.err.toStdString();
    QString labelFolder;
    QString dataSource;
    int run = 0;
    {
        // The demo's database gives the label folder, the data source and the run id of grade
        // L3L-F that the stem job below needs.
        QSqlDatabase db = Database::OpenSqliteFile(
            Database::LocalDatabasePath(QString::fromLatin1(DemoPlant::FileName)),
            QStringLiteral("demo-pdf-folder"));
        QSqlQuery query(db);
        ASSERT_TRUE(query.exec(
            QStringLiteral("SELECT LabelFolder, LabelDataSource FROM productionsettings")));
        ASSERT_TRUE(query.next());
        labelFolder = query.value(0).toString();
        dataSource = query.value(1).toString();
        ASSERT_TRUE(query.exec(QStringLiteral(
            "SELECT ProductionRunId FROM productionrun WHERE RunGradeCode = 'L3L-F'")));
        ASSERT_TRUE(query.next());
        run = query.value(0).toInt();
    }
    // The query and the database handle went out of scope with the block above, so the connection
    // is no longer in use when it is removed.
    QSqlDatabase::removeDatabase(QStringLiteral("demo-pdf-folder"));

    // A stem list job for all grades of that run, sent to the PDF entry. With the override cleared
    // and no quillon.conf before the demo, the folder is the one the demo configured.
    const LabelJobResult result = RunLabelJob(
        MakeStemListJob(labelFolder, dataSource, PdfFolder::EntryName(), BuildStemGradeQuery(run)));

    EXPECT_TRUE(result.printed) << result.reason.toStdString();
    const QString folder = Database::LocalDataFolder() + QStringLiteral("/labels-out");
    const QStringList files = FilesIn(folder);
    ASSERT_EQ(files.size(), 1);
    EXPECT_EQ(PdfPageCount(QDir(folder).filePath(files.first())), 2);
}

}  // namespace
