// The closed loop: case labels printed through the real print path (the case records
// created, the label job run by the dispatcher into a PDF folder), rasterised (pdftoppm),
// their barcodes read (zbarimg), and each read text sent as a scan through a
// pseudo-terminal to the open scan screen, which answers and logs it.
#include <gtest/gtest.h>

#include "CaseScanLog.h"
#include "LabelJob.h"
#include "LabelQueries.h"
#include "PdfFolder.h"
#include "PlantFixture.h"
#include "PrizedCase.h"
#include "PseudoScanner.h"
#include "RunLabelJob.h"
#include "ScannerPort.h"
#include "ScreenTest.h"
#include "Session.h"
#include "frmPrintMain.h"
#include "frmPrizingLabelTest.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>

#include <optional>

namespace {

// An environment variable for one scope (the dispatcher inherits it).
class ScopedVariable {
public:
    ScopedVariable(const char* name, const QString& value) : m_name(name) {
        if (qEnvironmentVariableIsSet(name))
            m_old = qgetenv(name);
        qputenv(name, value.toLocal8Bit());
    }
    ~ScopedVariable() {
        if (m_old)
            qputenv(m_name.constData(), *m_old);
        else
            qunsetenv(m_name.constData());
    }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    QByteArray m_name;
    std::optional<QByteArray> m_old;
};

// The standard output of a finished tool (empty when it did not run).
QString Run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(program, arguments);
    if (!process.waitForStarted(-1) || !process.waitForFinished(-1))
        return QString();
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}

// The Code 128 texts of a PDF's pages, page by page, as a scanner reads the printed label.
QStringList ReadBarcodes(const QString& pdf) {
    QTemporaryDir pages;
    Run(QStringLiteral("pdftoppm"),
        {QStringLiteral("-r"), QStringLiteral("300"), QStringLiteral("-gray"),
         QStringLiteral("-png"), pdf, pages.filePath(QStringLiteral("page"))});
    QStringList texts;
    for (const QString& image :
         QDir(pages.path()).entryList({QStringLiteral("*.png")}, QDir::Files, QDir::Name)) {
        texts << Run(QStringLiteral("zbarimg"),
                     {QStringLiteral("-q"), QStringLiteral("--raw"), QStringLiteral("-Sdisable"),
                      QStringLiteral("-Scode128.enable"), pages.filePath(image)})
                     .split(u'\n', Qt::SkipEmptyParts);
    }
    return texts;
}

class ClosedLoopTest : public ScreenTest {
protected:
    void Arrange() override {
        PlantFixture plant{*db};
        const int rbh = plant.Company("RBH", "Rothbury Hall");
        m_profile = plant.Profile(92.91, 2.5, 90.41, plant.Uom("KG"));
        m_grade = plant.Grade("RBH-803-10", rbh, 2010, "RBH", "803");
        plant.Assign(m_grade, m_profile, "Y");
        m_station = db->Insert("station", "StationID", "StationCode, ScannerPort",
                               {QStringLiteral("PACK1"), QStringLiteral("COM1")});
        Session::instance().StationID = m_station;
        AddUser("packer");
        LogIn("packer");
        m_scanner.UseAsScanner();
        m_pdfs = std::make_unique<ScopedVariable>("QUILLON_PDF_DIR", m_pdfFolder.path());
        Session::instance().LabelDataSource = LabelDataSource();
    }

    void TearDown() override {
        m_pdfs.reset();
        m_service.reset();
        m_pass.reset();
        ScreenTest::TearDown();
    }

    // Where the dispatcher reads the label rows: the database file, or on PostgreSQL a
    // service whose password comes from a password file, never from a command line.
    QString LabelDataSource() {
        if (GetParam() == TestEngine::Sqlite)
            return db->Name();
        const QString service = QStringLiteral("tolvane_scan_loop");
        QFile services(m_pgFolder.filePath(QStringLiteral("pg_service.conf")));
        EXPECT_TRUE(services.open(QIODevice::WriteOnly));
        services.write(QStringLiteral("[%1]\nhost=%2\nport=%3\ndbname=%4\nuser=%5\n")
                           .arg(service, qEnvironmentVariable("TOLVANE_TEST_PGHOST"),
                                qEnvironmentVariable("TOLVANE_TEST_PGPORT"), db->Name(),
                                db->AdminUser())
                           .toUtf8());
        services.close();
        QFile pass(m_pgFolder.filePath(QStringLiteral("pgpass")));
        EXPECT_TRUE(pass.open(QIODevice::WriteOnly));
        pass.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        QString password = db->AdminPassword();
        password.replace(u'\\', QStringLiteral("\\\\")).replace(u':', QStringLiteral("\\:"));
        pass.write(
            QStringLiteral("*:*:%1:%2:%3\n").arg(db->Name(), db->AdminUser(), password).toUtf8());
        pass.close();
        m_service = std::make_unique<ScopedVariable>("PGSERVICEFILE", services.fileName());
        m_pass = std::make_unique<ScopedVariable>("PGPASSFILE", pass.fileName());
        return service;
    }

    // What the print screen does for How Many 5 from the start case: the cases of the
    // range created, then the case label job run, one copy each.
    LabelJobResult PrintCaseLabels(int first, int howMany) {
        PrizedCase cases;
        EXPECT_EQ(
            cases.CreateCases(m_grade, first, howMany, m_station, m_profile, 1, QDate(2010, 10, 4)),
            howMany);
        const QString format =
            qEnvironmentVariable("TOLVANE_SOURCE_DIR") + QStringLiteral("/labels/RbhCase.btw");
        const QString query =
            BuildCaseLabelQuery(m_grade, QStringLiteral("803"), QStringLiteral("RBH"), 2010,
                                QString::number(first), QString::number(first + howMany - 1));
        return RunLabelJob(MakeCaseLabelJob(format, QStringLiteral("1"),
                                            Session::instance().LabelDataSource,
                                            PdfFolder::EntryName(), query));
    }

    QStringList Pdfs() const {
        return QDir(m_pdfFolder.path())
            .entryList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Name);
    }

    PseudoScanner m_scanner{1};
    QTemporaryDir m_pdfFolder;
    QTemporaryDir m_pgFolder;
    std::unique_ptr<ScopedVariable> m_pdfs, m_service, m_pass;
    int m_grade = 0, m_profile = 0, m_station = 0;
};

TEST_P(ClosedLoopTest, PrintedLabelsScannedBackGetTheirVerdictsAndOneLogRecordEach) {
    const LabelJobResult printed = PrintCaseLabels(12001, 5);
    ASSERT_TRUE(printed.printed) << printed.reason.toStdString();
    ASSERT_EQ(Pdfs().size(), 1);
    const QStringList read = ReadBarcodes(m_pdfFolder.filePath(Pdfs().first()));
    ASSERT_EQ(read.size(), 5) << read.join(u'|').toStdString();

    // Meanwhile case 12003 has been received into inventory.
    db->Exec(
        "UPDATE container SET ContainerStatus = 'IN' WHERE GradeId = ? AND "
        "ContainerNumber = 12003",
        {m_grade});

    frmPrintMain& board = Open<frmPrintMain>(QSize(900, 640));
    m_scanner.WatchPort([&board] { return board.Scanner().BytesReceived(); });
    QStringList answers;
    OnModal<frmPrizingLabelTest>([&](frmPrizingLabelTest& screen) {
        for (const QString& text : read) {
            m_scanner.Scan(text);
            answers << Find<QLabel>(&screen, "lblResults")->text();
        }
        Find<QPushButton>(&screen, "cmdClose")->click();
    });
    Click("cmdScanTest");

    EXPECT_EQ(answers,
              QStringList({"Scanned OK!", "Scanned OK!", "This Case Is Already In Inventory!",
                           "Scanned OK!", "Scanned OK!"}));
    CaseScanLog log;
    log.LoadWhere(QStringLiteral("1 = 1 ORDER BY CaseScanLogId"));
    ASSERT_EQ(log.RecordCount(), 5);
    for (int i = 0; i < 5; ++i, log.MoveNext()) {
        // What was read is what the label view printed for the case.
        EXPECT_EQ(log.ScannedText(),
                  db->Scalar("SELECT CaseBarcode FROM vprizedcaselabel WHERE GradeId = ? AND "
                             "ContainerNumber = ?",
                             {m_grade, 12001 + i})
                      .toString());
        EXPECT_EQ(log.ResultText(), answers[i]);
        EXPECT_EQ(log.GradeId(), m_grade);
        EXPECT_EQ(log.StationId(), m_station);
    }
    EXPECT_TRUE(MessageBox::shown().isEmpty());
}

INSTANTIATE_ON_BOTH_ENGINES(ClosedLoopTest);

}  // namespace
