#include "frmPrintStemList.h"

#include "PdfFolder.h"
#include "Printers.h"
#include "PrintingTestSupport.h"
#include "ProcessRunner.h"
#include "ScreenTest.h"
#include "Session.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// The stem and by-product label list over the demo plant, with the real dispatcher. The
// station's quillon.conf sets a PDF folder, so the printer list offers the PDF entry, and
// the labels printed on it land in that folder (no QUILLON_PDF_DIR: the jobs go exactly
// where their printer says).
//
// The demo run L3L-F (2011/10/03, shift 1) has one stem grade (FWK-STM-11) and one
// by-product grade (FWK-BYP-11).
class StemListTest : public DemoPlantScreenTest {
protected:
    void Arrange() override {
        // After the reset, which empties the settings folder that holds quillon.conf too.
        m_conf = std::make_unique<ScopedQuillonConf>(
            ScopedQuillonConf::PdfFolderSetting(m_pdfFolder.path()));
        m_dataSource = std::make_unique<TestLabelDataSource>(*db, QStringLiteral("tolvane_stems"));
        Session::instance().LabelDataSource = m_dataSource->Name();
        Printers::setTestPrinters({QStringLiteral("Zebra"), QStringLiteral("Line 2"), kPdfEntry},
                                  QStringLiteral("Line 2"));
    }
    void TearDown() override {
        DemoPlantScreenTest::TearDown();
        m_dataSource.reset();
    }

    int Scalar(const QString& sql, const QString& value = QString()) const {
        return db->Scalar(sql, value.isNull() ? QVariantList{} : QVariantList{value}).toInt();
    }
    int Run() const {
        return Scalar(QStringLiteral(
            "SELECT ProductionRunId FROM productionrun WHERE RunGradeCode = 'L3L-F'"));
    }
    int Grade(const QString& code) const {
        return Scalar(QStringLiteral("SELECT GradeId FROM grade WHERE GradeCode = ?"), code);
    }
    int Profile(double gross, double tare, double net) const {
        return db->Insert(
            QStringLiteral("containerprofile"), QStringLiteral("ContainerProfileId"),
            QStringLiteral("GrossWeight, TareWeight, NetWeight, WeightUomId"),
            {gross, tare, net,
             Scalar(QStringLiteral("SELECT UomId FROM unitofmeasure WHERE UomCode = 'KG'"))});
    }
    static ScreenParms Parms(int run, int profile = 0, int grade = 0,
                             const QString& title = QStringLiteral("Grade L3L-F To Run On "
                                                                   "2011/10/03 Shift 1")) {
        ScreenParms parms;
        parms.Id1 = run;
        parms.Id2 = profile;
        parms.Id3 = grade;
        parms.Text1 = title;
        return parms;
    }

    // The operator picks a printer in the list and presses "&Go!".
    static void PrintOn(const QString& printer) {
        auto* printers = Find<QComboBox>("cboPrinters");
        printers->setCurrentIndex(printers->findText(printer));
        ASSERT_EQ(printers->currentText(), printer);
        Click("cmdPrint");
    }
    // The option text of the one job the screen started.
    static QString JobOptions() {
        const QList<StartedProcess> started = ProcessRunner::started();
        EXPECT_EQ(started.size(), 1);
        return started.isEmpty() || started.last().arguments.isEmpty()
                   ? QString()
                   : started.last().arguments.first();
    }
    QStringList Pdfs() const { return FilesIn(m_pdfFolder.path()); }
    QString PdfText(const QString& file) const {
        return RunTool(QStringLiteral("pdftotext"),
                       {QStringLiteral("-layout"), m_pdfFolder.filePath(file), QStringLiteral("-")})
            .out;
    }

    const QString kPdfEntry = PdfFolder::EntryName();
    const ScopedEnv m_noOverride{"QUILLON_PDF_DIR", QString()};
    QTemporaryDir m_pdfFolder;
    std::unique_ptr<ScopedQuillonConf> m_conf;
    std::unique_ptr<TestLabelDataSource> m_dataSource;
};

TEST_P(StemListTest, OpensOnTheTitleWithTheDefaultPrinterAndLeavesNoAnswer) {
    const ScreenParms parms = Parms(Run());
    auto& screen = Open<frmPrintStemList>(parms);

    EXPECT_EQ(screen.windowTitle(), QStringLiteral("Print Stem Grade List"));
    EXPECT_EQ(Find<QLabel>("lblRunInfo")->text(),
              QStringLiteral("Grade L3L-F To Run On 2011/10/03 Shift 1"));
    EXPECT_EQ(Find<QLabel>("lblPrinter")->text(), QStringLiteral("Print Stem Grade Labels On:"));
    EXPECT_EQ(Find<QPushButton>("cmdPrint")->text(), QStringLiteral("&Go!"));
    EXPECT_EQ(Find<QPushButton>("cmdClose")->text(), QStringLiteral("&Close"));
    auto* printers = Find<QComboBox>("cboPrinters");
    QStringList listed;
    for (int i = 0; i < printers->count(); ++i) {
        listed << printers->itemText(i);
    }
    EXPECT_EQ(listed, (QStringList{QStringLiteral("Zebra"), QStringLiteral("Line 2"), kPdfEntry}));
    EXPECT_EQ(printers->currentText(), QStringLiteral("Line 2"));
    EXPECT_TRUE(Find<QPushButton>("cmdPrint")->isEnabled());

    Click("cmdClose");
    EXPECT_FALSE(screen.isVisible());
    EXPECT_EQ(Answer(), parms);  // the screen reads entry 0 and never writes it
    EXPECT_TRUE(ProcessRunner::started().isEmpty());
}

// A title too long for one line wraps, and the screen is as tall as the wrapped title needs.
TEST_P(StemListTest, ALongTitleIsShownWhole) {
    const QString titles[] = {
        QStringLiteral("Grade L3L-F To Run On 2011/10/03 Shift 1"),
        QStringLiteral("Stem/Byproduct Grade FWK-STM-11 To Run On 2011/10/03 Shift 1"),
        QStringLiteral("Stem/Byproduct Grade ") + QString(60, u'W') +
            QStringLiteral(" To Run On 2011/10/03 Shift 1"),
    };
    for (const QString& title : titles) {
        Open<frmPrintStemList>(Parms(Run(), 0, 0, title));
        auto* label = Find<QLabel>("lblRunInfo");
        EXPECT_GE(label->height(), label->heightForWidth(label->width())) << title.toStdString();
    }
}

TEST_P(StemListTest, GoIsEnabledOnlyWithAPrinter) {
    struct Case {
        QStringList printers;
        bool enabled;
    };
    for (const Case& c : {Case{{}, false}, Case{{kPdfEntry}, true}}) {
        Printers::setTestPrinters(c.printers, QString());
        Open<frmPrintStemList>(Parms(Run()));
        EXPECT_EQ(Find<QComboBox>("cboPrinters")->count(), c.printers.size());
        EXPECT_EQ(Find<QPushButton>("cmdPrint")->isEnabled(), c.enabled);
    }
}

TEST_P(StemListTest, EscapePressesClose) {
    auto& screen = Open<frmPrintStemList>(Parms(Run()));
    QTest::keyClick(&screen, Qt::Key_Escape);
    EXPECT_FALSE(screen.isVisible());
}

// From the board (no profile), and from the print parameters screen when its profile
// list stands on "SELECT" (0) or on no row (-1): every stem and by-product grade of the run,
// one label each, as one job with the all-grades format and no weights. The screen stays
// open, and pressing Go again prints them again.
TEST_P(StemListTest, WithoutAProfileEveryStemAndByProductGradeOfTheRunPrints) {
    const int stem = Grade(QStringLiteral("FWK-STM-11"));
    struct Case {
        const char* opener;
        int profile;
        int grade;
    };
    const Case cases[] = {
        {"board", 0, 0}, {"profile on SELECT", 0, stem}, {"no profile", -1, stem}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.opener);
        ProcessRunner::clearStarted();
        const QStringList before = Pdfs();
        auto& screen = Open<frmPrintStemList>(Parms(Run(), c.profile, c.grade));

        PrintOn(kPdfEntry);

        EXPECT_TRUE(MessageBox::shown().isEmpty());
        const QString options = JobOptions();
        EXPECT_TRUE(options.contains(QStringLiteral("/PrizingGrades.btw] ")))
            << options.toStdString();
        EXPECT_TRUE(options.contains(QStringLiteral("-s[select * "))) << options.toStdString();
        EXPECT_FALSE(options.contains(QStringLiteral("WEIGHT["))) << options.toStdString();
        const QStringList pdfs = Pdfs();
        ASSERT_EQ(pdfs.size(), before.size() + 1);
        EXPECT_EQ(PdfPageCount(m_pdfFolder.filePath(pdfs.last())), 2);
        const QString text = PdfText(pdfs.last());
        EXPECT_TRUE(text.contains(QStringLiteral("FWK-STM-11")));
        EXPECT_TRUE(text.contains(QStringLiteral("FWK-BYP-11")));
        EXPECT_TRUE(screen.isVisible());
    }

    Click("cmdPrint");
    EXPECT_EQ(Pdfs().size(), 4);
}

// From the print parameters screen with a case profile chosen: the one grade, with that
// profile's weights on its label.
TEST_P(StemListTest, WithAProfileTheOneGradePrintsWithTheProfilesWeights) {
    const int profile = Profile(52.25, 2.5, 49.75);
    Open<frmPrintStemList>(Parms(Run(), profile, Grade(QStringLiteral("FWK-STM-11")),
                                 QStringLiteral("Stem/Byproduct Grade FWK-STM-11 To Run On "
                                                "2011/10/03 Shift 1")));
    EXPECT_EQ(Find<QLabel>("lblRunInfo")->text(),
              QStringLiteral("Stem/Byproduct Grade FWK-STM-11 To Run On 2011/10/03 Shift 1"));

    PrintOn(kPdfEntry);

    EXPECT_TRUE(MessageBox::shown().isEmpty());
    const QString options = JobOptions();
    EXPECT_TRUE(options.contains(QStringLiteral("/SingleStemPrizingGrade.btw] ")))
        << options.toStdString();
    EXPECT_TRUE(options.endsWith(
        QStringLiteral("] -GROSSWEIGHT[052.2] -TAREWEIGHT[02.5] -NETWEIGHT[049.8] ")))
        << options.toStdString();
    const QStringList pdfs = Pdfs();
    ASSERT_EQ(pdfs.size(), 1);
    EXPECT_EQ(PdfPageCount(m_pdfFolder.filePath(pdfs.first())), 1);
    const QString text = PdfText(pdfs.first());
    for (const char* shown : {"FWK-STM-11", "Gross 52.2 KG", "Tare 2.5 KG", "Net 49.8 KG"}) {
        EXPECT_TRUE(text.contains(QString::fromLatin1(shown)))
            << shown << " in " << text.toStdString();
    }
    EXPECT_FALSE(text.contains(QStringLiteral("FWK-BYP-11")));
}

// A job that did not print is told to the operator with the reason in the dispatcher's own
// words, and the screen stays open to try again.
TEST_P(StemListTest, AJobThatDidNotPrintIsToldWithItsReason) {
    QTemporaryDir emptyLabelFolder;
    struct Case {
        const char* what;
        std::function<void()> arrange;
        int run;
        QString reason;
    };
    const Case cases[] = {
        {"a run without stem grades", [] {}, 999999,
         QStringLiteral("Quillon: The query returned no rows; nothing printed.")},
        {"the PDF entry without a PDF folder",
         [&] { m_conf = std::make_unique<ScopedQuillonConf>(""); }, Run(),
         QStringLiteral("Quillon: The printer \"PDF Folder\" writes PDF files into the PDF folder, "
                        "but no PdfFolder is set in %1.")
             .arg(PdfFolder::SettingsFile())},
        {"a label folder without the formats",
         [&] {
             db->Exec(QStringLiteral("UPDATE productionsettings SET LabelFolder = ?"),
                      {emptyLabelFolder.path()});
         },
         Run(),
         QStringLiteral("Quillon: Cannot read label format %1/PrizingGrades.btw: No such file or "
                        "directory")
             .arg(emptyLabelFolder.path())},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.arrange();
        MessageBox::clearShown();
        auto& screen = Open<frmPrintStemList>(Parms(c.run));

        PrintOn(kPdfEntry);

        const ShownMessage message = LastMessage();
        EXPECT_EQ(message.text.toStdString(),
                  ("The Stem Grade Labels Were Not Printed!\n\n" + c.reason).toStdString());
        EXPECT_EQ(message.icon, MsgIcon::Exclamation);
        EXPECT_EQ(message.buttons, MsgButtons::Ok);
        EXPECT_EQ(message.title, QStringLiteral("Tolvane"));
        EXPECT_TRUE(screen.isVisible());
        EXPECT_TRUE(Pdfs().isEmpty());
    }
}

// Each job of the list is in the job log: the one grade's label and the whole run's list,
// with who printed where, and one that did not print with the dispatcher's reason.
TEST_P(StemListTest, EveryStemListJobIsRecorded) {
    Session::instance().StationCode = QStringLiteral("PACK1");
    LogIn(QStringLiteral("supervisor"));
    const int stem = Grade(QStringLiteral("FWK-STM-11"));
    Open<frmPrintStemList>(Parms(Run(), Profile(52.25, 2.5, 49.75), stem));
    PrintOn(kPdfEntry);
    Open<frmPrintStemList>(Parms(Run()));
    PrintOn(kPdfEntry);
    Open<frmPrintStemList>(Parms(999999));
    PrintOn(kPdfEntry);

    const QStringList records = db->Strings(QStringLiteral(
        "SELECT JobKind || ' grade ' || (CASE WHEN GradeId = 0 THEN 0 ELSE 1 END) || ' run ' || "
        "ProductionRunId || ' ' || Labels || ' ' || Result || ' on ' || PrinterName || ' at ' "
        "|| StationCode || ' by ' || LoginName || ' ' || Reason FROM labeljoblog ORDER BY "
        "LabelJobLogId"));
    const QString run = QString::number(Run());
    EXPECT_EQ(records,
              QStringList({"STEMLIST grade 1 run " + run +
                               " 1 PRINTED on PDF Folder at PACK1 by "
                               "supervisor ",
                           "STEMLIST grade 0 run " + run +
                               " 2 PRINTED on PDF Folder at PACK1 by "
                               "supervisor ",
                           "STEMLIST grade 0 run 999999 0 FAILED on PDF Folder at PACK1 by "
                           "supervisor Quillon: The query returned no rows; nothing printed."}));
}

// A case profile that is gone would put weights of 000.0 on the label: nothing is started.
TEST_P(StemListTest, AProfileThatIsGonePrintsNothing) {
    Open<frmPrintStemList>(Parms(Run(), 999999, Grade(QStringLiteral("FWK-STM-11"))));

    PrintOn(kPdfEntry);

    EXPECT_EQ(LastMessage().text, QStringLiteral("The Case Profile Of This Grade Was Not Found!"));
    EXPECT_EQ(LastMessage().icon, MsgIcon::Exclamation);
    EXPECT_TRUE(ProcessRunner::started().isEmpty());
    EXPECT_TRUE(Pdfs().isEmpty());
}

INSTANTIATE_ON_BOTH_ENGINES(StemListTest);

}  // namespace
