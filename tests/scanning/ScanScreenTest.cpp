// "Test Prizing Labels" over a fresh database on each engine: every answer the screen gives
// a scanned case label, with its colour, its field boxes and its scan log record.
#include <gtest/gtest.h>

#include "CaseBarcode.h"
#include "CaseScanLog.h"
#include "PlantFixture.h"
#include "ScanVerification.h"
#include "ScreenTest.h"
#include "Session.h"
#include "frmPrizingLabelTest.h"

#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// The two colours the result label's WindowText takes: black for a plain answer, red for a warning
// answer.
const QColor kBlack(0, 0, 0);
const QColor kRed(255, 0, 0);

// The fixed-width sample label. The cases derive their too-long, trailing-blank and
// invalid-character variants from it.
const QString kSample = QStringLiteral("RBH          80310012150009041");

// The same call builds both the scan and the expected scanned text, so the two always match.
QString Format1(const char* company, const char* grade, int year, int caseNumber, double net) {
    return CaseBarcode::EncodeFormat1(QString::fromLatin1(company), QString::fromLatin1(grade),
                                      year, caseNumber, net);
}

// What the screen shows after a scan.
struct Shown {
    // One field per read-only box, in the order Showing reads them, followed by the result label's
    // text.
    QString scanned, company, year, grade, lotPo, caseNumber, net, batchNo, result;
    // Read from the label's palette WindowText role and compared against kBlack or kRed.
    QColor colour;
};

// The scan log record of a scan.
struct Logged {
    // A gradeId and companyId of 0 mark a scan that was logged without a grade found.
    int stationId = 0, userId = 0;
    QDateTime scanTime;
    QString scannedText, resultText;
    int gradeId = 0, companyId = 0;
    // The codes as parsed from the scan. They are logged even when no grade matches, as with ZZZ.
    QString scannedCompanyCode, scannedGradeCode;
};

// Arrange keeps the ids that the cases and the log checks compare against. Each test runs over a
// fresh database on each engine.
class ScanScreenTest : public ScreenTest {
protected:
    // Rothbury Hall's grade 803 of 2010, packed in 90.41 kg cases (the sample barcode's
    // grade): cases 12100 in inventory and 12150 printed; this station, this operator.
    void Arrange() override {
        PlantFixture plant{*db};
        m_rbh = plant.Company("RBH", "Rothbury Hall");
        m_kg = plant.Uom("KG");
        // The only case profile, with a net of 90.41 kg. A scan whose net is 80.5 finds no
        // profile, even for a known case.
        m_case90 = plant.Profile(92.91, 2.5, 90.41, m_kg);
        m_803 = plant.Grade("RBH-803-10", m_rbh, 2010, "RBH", "803");
        plant.Assign(m_803, m_case90, "Y");
        // Case 12100 is in inventory and 12150 is only printed. Scanning 12100 at 90.41 gets the
        // inventory warning, while the sample's 12150 passes.
        plant.Case(m_803, 12100, "IN", m_case90);
        plant.Case(m_803, 12150, "PR", m_case90);
        // Here scans reach the screen only through SerialDispatch, so the station record carries
        // no real port.
        m_station = db->Insert("station", "StationID", "StationCode, ScannerPort",
                               {QStringLiteral("PACK1"), QStringLiteral("NONE")});
        // Every log record's StationId must equal this id.
        Session::instance().StationID = m_station;
        // The id AddUser returns is what each log record's UserId must carry.
        m_user = AddUser("scanner");
        LogIn("scanner");
    }

    // A grade of its own company and codes, packed in 90.41 kg cases.
    int AddGrade(const QString& company, const QString& grade, int year,
                 const QString& batchNo = QString()) {
        PlantFixture plant{*db};
        const int companyId = plant.Company(company, company + " Leaf");
        const int gradeId = plant.Grade(company + "-" + grade, companyId, year, company, grade);
        // A null batch number is stored as an empty string. The screen then shows <N/A>, as the
        // PRZ and FIN cases expect, while O'N's JB-7 is shown as stored.
        db->Exec("UPDATE grade SET JtiBatchNo = ? WHERE GradeId = ?",
                 {batchNo.isNull() ? QStringLiteral("") : batchNo, gradeId});
        // Every added grade shares the 90.41 kg profile, so its scans at that net pass the profile
        // check.
        plant.Assign(gradeId, m_case90, "Y");
        return gradeId;
    }

    // Log records carry the company id, which AddGrade does not return.
    int CompanyOf(int gradeId) const {
        return db->Scalar("SELECT CompanyId FROM grade WHERE GradeId = ?", {gradeId}).toInt();
    }

    // The screen opened here is the one Showing and Find read by object name.
    static frmPrizingLabelTest& Screen() { return Open<frmPrizingLabelTest>(); }

    static Shown Showing() {
        Shown s;
        s.scanned = Find<QLineEdit>("txtScanned")->text();
        s.company = Find<QLineEdit>("txtCompany")->text();
        s.year = Find<QLineEdit>("txtYear")->text();
        s.grade = Find<QLineEdit>("txtGrade")->text();
        s.lotPo = Find<QLineEdit>("txtLotPO")->text();
        s.caseNumber = Find<QLineEdit>("txtCase")->text();
        s.net = Find<QLineEdit>("txtNet")->text();
        s.batchNo = Find<QLineEdit>("txtBatchNo")->text();
        auto* results = Find<QLabel>("lblResults");
        s.result = results->text();
        // The result colour is read from the palette role, which is what the cases' kBlack and
        // kRed are compared with.
        s.colour = results->palette().color(QPalette::WindowText);
        return s;
    }

    // Reads every log record in insertion order. The where clause 1 = 1 matches all rows, so the
    // order clause alone shapes the result.
    static QList<Logged> Log() {
        CaseScanLog log;
        log.LoadWhere(QStringLiteral("1 = 1 ORDER BY CaseScanLogId"));
        QList<Logged> rows;
        for (; !log.EndOfSet(); log.MoveNext()) {
            rows.append({log.StationId(), log.UserId(), log.ScanTime(), log.ScannedText(),
                         log.ResultText(), log.GradeId(), log.CompanyId(), log.ScannedCompanyCode(),
                         log.ScannedGradeCode()});
        }
        return rows;
    }

    // These ids are set by Arrange and are zero before it runs.
    int m_rbh = 0, m_kg = 0, m_case90 = 0, m_803 = 0, m_station = 0, m_user = 0;
};

// Every box starts empty and read-only, and the result label starts bold and larger than the
// captions of the fields.
TEST_P(ScanScreenTest, TheScreenAsItOpens) {
    frmPrizingLabelTest& screen = Screen();
    EXPECT_EQ(screen.windowTitle(), "Test Prizing Labels");
    const std::pair<const char*, const char*> captions[] = {
        {"lblContents", "Barcode Contents"},
        {"lblCust", "Cust.:"},
        {"lblYear", "Year:"},
        {"lblGrade", "Grade:"},
        {"lblLot", "Lot/PO:"},
        {"lblCase", "Case:"},
        {"lblNet", "Net:"},
        {"lblBatchNo", "JTI Batch No.:"},
        {"lblResults", "Ready To Scan!"},
    };
    for (const auto& [name, caption] : captions)
        EXPECT_EQ(Find<QLabel>(name)->text(), caption) << name;
    for (const char* box : {"txtScanned", "txtCompany", "txtYear", "txtGrade", "txtLotPO",
                            "txtCase", "txtNet", "txtBatchNo"}) {
        EXPECT_TRUE(Find<QLineEdit>(box)->isReadOnly()) << box;
        EXPECT_TRUE(Find<QLineEdit>(box)->text().isEmpty()) << box;
    }
    EXPECT_TRUE(Find<QLabel>("lblResults")->font().bold());
    EXPECT_GT(Find<QLabel>("lblResults")->font().pointSizeF(),
              Find<QLabel>("lblCust")->font().pointSizeF());
    auto* close = Find<QPushButton>("cmdClose");
    EXPECT_EQ(close->text(), "&Close");
    EXPECT_TRUE(close->isDefault());
    // Command1 exists but is hidden. The other tests click it directly to send the sample barcode.
    auto* test = Find<QPushButton>("Command1");
    EXPECT_EQ(test->text(), "Test");
    EXPECT_FALSE(test->isVisible());
    // Nothing has been parsed yet, so the format is 0. Even the short scan RBH later sets it to
    // Format1.
    EXPECT_EQ(screen.BarcodeFormat(), 0);
    EXPECT_TRUE(Log().isEmpty());
}

TEST_P(ScanScreenTest, EveryScanGetsItsAnswerItsColourAndOneLogRecord) {
    PlantFixture plant{*db};
    // O'N has an apostrophe and a batch number. PRZ and FIN get none, so they show <N/A>.
    const int quoted = AddGrade("O'N", "803", 2010, "JB-7");
    const int prizing = AddGrade("PRZ", "804", 2010);
    const int finished = AddGrade("FIN", "805", 2010);
    // Headers tie PRZ to a run in status PR and FIN to one in status CL. The screen answers both
    // with the same red prizing warning.
    plant.Header(plant.Run("PR", 1), prizing, 1);
    plant.Header(plant.Run("CL", 2), finished, 2);
    // Another company's grade of the same code, prizing now, says nothing about RBH's 803.
    plant.Header(plant.Run("PR", 3), AddGrade("OTH", "803", 2010), 1);

    struct Case {
        const char* what;
        QString scan;
        Shown shown;
        int loggedGrade;  // the grade and company the log record carries
        int loggedCompany;
        const char* loggedCompanyCode;
        const char* loggedGradeCode;
    };
    // Inserts a 7 after the 20th character, so the extra character sits inside the label. A
    // trailing blank, in contrast, passes the length rule.
    const QString tooLong = kSample.left(20) + "7" + kSample.mid(20);  // one inner extra
    // Same length as the sample, with an X among the digits, so it fails validation rather than
    // length. It is answered with Please Scan Again!.
    const QString notValid = QStringLiteral("RBH          803100121X0009041");
    // Scans stopped before the grade lookup log grade and company 0 but still log the codes RBH
    // and 803. The texts with quotes, percent signs and semicolons are matched literally, and they
    // either find their own grade or nothing.
    const Case cases[] = {
        {"the sample barcode",
         kSample,
         {kSample, "RBH - Rothbury Hall", "2010", "803", "", "12150", "90.41", "<N/A>",
          "Scanned OK!", kBlack},
         m_803,
         m_rbh,
         "RBH",
         "803"},
        {"one blank too many after the barcode passes the length rule",
         kSample + " ",
         {kSample + " ", "RBH - Rothbury Hall", "2010", "803", "", "12150", "90.41", "<N/A>",
          "Scanned OK!", kBlack},
         m_803,
         m_rbh,
         "RBH",
         "803"},
        {"one character too many inside it does not",
         tooLong,
         {tooLong, "", "", "", "", "", "", "", "See Scanned Barcode Contents Above", kBlack},
         0,
         0,
         "RBH",
         "803"},
        {"the right length but no barcode",
         notValid,
         {notValid, "", "", "", "", "", "", "", "Please Scan Again!", kBlack},
         0,
         0,
         "RBH",
         "803"},
        {"a grade the plant does not have",
         Format1("ZZZ", "803", 2010, 12150, 90.41),
         {Format1("ZZZ", "803", 2010, 12150, 90.41), "ZZZ", "2010", "803", "", "12150", "90.41",
          "<N/A>", "Can't Find The Scanned Grade In The System!", kRed},
         0,
         0,
         "ZZZ",
         "803"},
        {"a company code with a quote is matched as it is, with its batch number",
         Format1("O'N", "803", 2010, 1, 90.41),
         {Format1("O'N", "803", 2010, 1, 90.41), "O'N - O'N Leaf", "2010", "803", "", "1", "90.41",
          "JB-7", "Scanned OK!", kBlack},
         quoted,
         CompanyOf(quoted),
         "O'N",
         "803"},
        {"a quote that would end the text finds nothing",
         Format1("X' OR 'A'='A", "803", 2010, 1, 90.41),
         {Format1("X' OR 'A'='A", "803", 2010, 1, 90.41), "X' OR 'A'='A", "2010", "803", "", "1",
          "90.41", "<N/A>", "Can't Find The Scanned Grade In The System!", kRed},
         0,
         0,
         "X' OR 'A'='A",
         "803"},
        {"no case profile for the net weight, even for a case in inventory",
         Format1("RBH", "803", 2010, 12100, 80.5),
         {Format1("RBH", "803", 2010, 12100, 80.5), "RBH - Rothbury Hall", "2010", "803", "",
          "12100", "80.5", "<N/A>", "No Case Profile For This Grade/Net Wt!", kRed},
         m_803,
         m_rbh,
         "RBH",
         "803"},
        {"a case already in inventory",
         Format1("RBH", "803", 2010, 12100, 90.41),
         {Format1("RBH", "803", 2010, 12100, 90.41), "RBH - Rothbury Hall", "2010", "803", "",
          "12100", "90.41", "<N/A>", "This Case Is Already In Inventory!", kRed},
         m_803,
         m_rbh,
         "RBH",
         "803"},
        {"a grade prizing now",
         Format1("PRZ", "804", 2010, 5, 90.41),
         {Format1("PRZ", "804", 2010, 5, 90.41), "PRZ - PRZ Leaf", "2010", "804", "", "5", "90.41",
          "<N/A>", "Scanned OK -- Grade Currently Prizing Or Just Finished Prizing!", kRed},
         prizing,
         CompanyOf(prizing),
         "PRZ",
         "804"},
        {"a grade that has just finished prizing",
         Format1("FIN", "805", 2010, 5, 90.41),
         {Format1("FIN", "805", 2010, 5, 90.41), "FIN - FIN Leaf", "2010", "805", "", "5", "90.41",
          "<N/A>", "Scanned OK -- Grade Currently Prizing Or Just Finished Prizing!", kRed},
         finished,
         CompanyOf(finished),
         "FIN",
         "805"},
        {"a buyer's lot that reads as the grade shows the buyer's grade",
         CaseBarcode::EncodeFormat2("RBH", "803", 2010, 12150, 90.41, "803", "L3L"),
         {CaseBarcode::EncodeFormat2("RBH", "803", 2010, 12150, 90.41, "803", "L3L"),
          "RBH - Rothbury Hall", "2010", "L3L", "803", "12150", "90.41", "<N/A>", "Scanned OK!",
          kBlack},
         m_803,
         m_rbh,
         "RBH",
         "803"},
        {"a separated barcode, of any length",
         "RBH|803|2010|12150|90.41|PO-2231",
         {"RBH|803|2010|12150|90.41|PO-2231", "RBH - Rothbury Hall", "2010", "803", "PO-2231",
          "12150", "90.41", "<N/A>", "Scanned OK!", kBlack},
         m_803,
         m_rbh,
         "RBH",
         "803"},
        {"percent and semicolons stay in their texts",
         "R%B;|803|2010|1|90.41|;--'%",
         {"R%B;|803|2010|1|90.41|;--'%", "R%B;", "2010", "803", ";--'%", "1", "90.41", "<N/A>",
          "Can't Find The Scanned Grade In The System!", kRed},
         0,
         0,
         "R%B;",
         "803"},
    };
    frmPrizingLabelTest& screen = Screen();
    int logged = 0;
    for (const Case& c : cases) {
        // The lower bound is taken a second early, so that a scan time stored in whole seconds
        // still passes EXPECT_GE.
        const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
        const int beeps = Beeps();
        screen.SerialDispatch(c.scan, QStringLiteral("N"));

        const Shown s = Showing();
        EXPECT_EQ(s.scanned, c.shown.scanned) << c.what;
        EXPECT_EQ(s.company, c.shown.company) << c.what;
        EXPECT_EQ(s.year, c.shown.year) << c.what;
        EXPECT_EQ(s.grade, c.shown.grade) << c.what;
        EXPECT_EQ(s.lotPo, c.shown.lotPo) << c.what;
        EXPECT_EQ(s.caseNumber, c.shown.caseNumber) << c.what;
        EXPECT_EQ(s.net, c.shown.net) << c.what;
        EXPECT_EQ(s.batchNo, c.shown.batchNo) << c.what;
        EXPECT_EQ(s.result, c.shown.result) << c.what;
        EXPECT_EQ(s.colour, c.shown.colour) << c.what;
        // Every scan beeps exactly once, whatever its answer.
        EXPECT_EQ(Beeps(), beeps + 1) << c.what;

        const QList<Logged> log = Log();
        // The log must grow by exactly one record per case. ASSERT ends the loop early, since
        // every later comparison with log.last() would be offset.
        ASSERT_EQ(log.size(), ++logged) << c.what;
        const Logged& row = log.last();
        EXPECT_EQ(row.stationId, m_station) << c.what;
        EXPECT_EQ(row.userId, m_user) << c.what;
        EXPECT_GE(row.scanTime, before) << c.what;
        EXPECT_LE(row.scanTime, QDateTime::currentDateTime()) << c.what;
        // The log keeps the raw scan, including the trailing blank of the second case.
        EXPECT_EQ(row.scannedText, c.scan) << c.what;
        EXPECT_EQ(row.resultText, c.shown.result) << c.what;
        EXPECT_EQ(row.gradeId, c.loggedGrade) << c.what;
        EXPECT_EQ(row.companyId, c.loggedCompany) << c.what;
        EXPECT_EQ(row.scannedCompanyCode, c.loggedCompanyCode) << c.what;
        EXPECT_EQ(row.scannedGradeCode, c.loggedGradeCode) << c.what;
    }
    // No case opens a message box: every answer goes to the result label.
    EXPECT_TRUE(MessageBox::shown().isEmpty());
}

// The sample sets grade and company. The short scan and the invalid one that follow must log 0,
// not carry the earlier ids forward.
TEST_P(ScanScreenTest, AScanStoppedBeforeTheGradeLookupLogsNoGradeOfAnEarlierScan) {
    frmPrizingLabelTest& screen = Screen();
    screen.SerialDispatch(kSample, QStringLiteral("N"));
    screen.SerialDispatch(QStringLiteral("RBH"), QStringLiteral("N"));
    screen.SerialDispatch(QStringLiteral("RBH          803100121X0009041"), QStringLiteral("N"));
    const QList<Logged> log = Log();
    ASSERT_EQ(log.size(), 3);
    EXPECT_EQ(log[0].gradeId, m_803);
    EXPECT_EQ(log[0].companyId, m_rbh);
    for (int i : {1, 2}) {
        EXPECT_EQ(log[i].gradeId, 0) << log[i].resultText.toStdString();
        EXPECT_EQ(log[i].companyId, 0) << log[i].resultText.toStdString();
    }
}

TEST_P(ScanScreenTest, AGradeEnteredTwiceAnswersWithItsOlderRecord) {
    PlantFixture plant{*db};
    // A second grade with the same company, year and codes, created after m_803 and given the
    // batch number JB-9.
    const int again = plant.Grade("RBH-803-10B", m_rbh, 2010, "RBH", "803");
    db->Exec("UPDATE grade SET JtiBatchNo = 'JB-9' WHERE GradeId = ?", {again});
    // The older record moved behind the newer one (a year changed and changed back): an
    // engine asked for no order would now read it second.
    db->Exec("UPDATE grade SET GrowingYear = 1999 WHERE GradeId = ?", {m_803});
    // After this round trip only the row's storage position may differ. The expected <N/A> and the
    // logged m_803 show that the older record is chosen, not the JB-9 one.
    db->Exec("UPDATE grade SET GrowingYear = 2010 WHERE GradeId = ?", {m_803});
    Screen().SerialDispatch(kSample, QStringLiteral("N"));
    EXPECT_EQ(Showing().result, "Scanned OK!");
    EXPECT_EQ(Showing().batchNo, "<N/A>");
    EXPECT_EQ(Log().last().gradeId, m_803);
}

TEST_P(ScanScreenTest, AnEmptyScanOnlyBeepsAndTheTestButtonSendsTheSample) {
    frmPrizingLabelTest& screen = Screen();
    screen.SerialDispatch(kSample, QStringLiteral("N"));
    const Shown before = Showing();

    // An empty scan beeps, bringing the count to 2, but changes no box and adds no log record.
    screen.SerialDispatch(QString(), QStringLiteral("N"));
    EXPECT_EQ(Beeps(), 2);
    const Shown after = Showing();
    EXPECT_EQ(after.scanned, before.scanned);
    EXPECT_EQ(after.result, before.result);
    EXPECT_EQ(after.net, before.net);
    EXPECT_EQ(Log().size(), 1);

    // The three-character scan is not parsed as a label, yet it still sets the format to Format1.
    screen.SerialDispatch(QStringLiteral("RBH"), QStringLiteral("N"));
    EXPECT_EQ(screen.BarcodeFormat(), CaseBarcode::Format1);
    Find<QPushButton>("Command1")->click();  // hidden: only a tester reaches it
    // The button sends ScanVerification::SampleBarcode down the same path as a scan.
    EXPECT_EQ(Showing().scanned, ScanVerification::SampleBarcode);
    EXPECT_EQ(Showing().result, "Scanned OK!");
    // Three records: the sample, RBH and the button's scan. Four beeps: one for each dispatch,
    // including the empty one.
    EXPECT_EQ(Log().size(), 3);
    EXPECT_EQ(Beeps(), 4);
}

TEST_P(ScanScreenTest, HostileScannedTextIsAnsweredAndLoggedWhole) {
    struct Case {
        const char* what;
        QString scan;
        QString shown;  // the scanned text as shown and logged
        const char* result;
    };
    // The sample with its fourth character replaced.
    auto sampleWith = [](char16_t c) {
        QString scan = kSample;
        // Index 3 is the first blank after RBH. Replacing it keeps the length, so these cases fail
        // on content, not length.
        scan[3] = QChar(c);
        return scan;
    };
    // Control characters are shown and logged as their Unicode control pictures (tab as U+2409,
    // NUL as U+2400). A character beyond ASCII is kept as it is, and the 5000-character scan is
    // kept whole.
    const Case cases[] = {
        {"very long", QString(5000, u'7'), QString(5000, u'7'),
         "See Scanned Barcode Contents Above"},
        {"a control character", sampleWith(u'\t'), sampleWith(u'\u2409'), "Please Scan Again!"},
        {"a NUL", sampleWith(u'\0'), sampleWith(u'\u2400'), "Please Scan Again!"},
        {"a letter beyond ASCII", sampleWith(u'\u00FF'), sampleWith(u'\u00FF'),
         "Please Scan Again!"},
        {"only blanks", QStringLiteral("   "), QStringLiteral("   "),
         "See Scanned Barcode Contents Above"},
    };
    frmPrizingLabelTest& screen = Screen();
    for (const Case& c : cases) {
        screen.SerialDispatch(c.scan, QStringLiteral("N"));
        EXPECT_EQ(Showing().scanned, c.shown) << c.what;
        EXPECT_EQ(Showing().result, c.result) << c.what;
        EXPECT_EQ(Log().last().scannedText, c.shown) << c.what;
        EXPECT_EQ(Log().last().resultText, c.result) << c.what;
    }
    // One log record per case: no hostile text is dropped or split.
    EXPECT_EQ(Log().size(), int(std::size(cases)));
}

INSTANTIATE_ON_BOTH_ENGINES(ScanScreenTest);

// The demo plant's sample case: what a new user sees with the hidden test button.
class DemoScanScreenTest : public DemoPlantScreenTest {};

// The demo plant's own data makes the sample a good label. Its company shows the demo name in
// full, and case 12150 is accepted.
TEST_P(DemoScanScreenTest, TheSampleBarcodeIsAGoodLabelOfTheDemoPlant) {
    Open<frmPrizingLabelTest>();
    Find<QPushButton>("Command1")->click();
    EXPECT_EQ(Find<QLabel>("lblResults")->text(), "Scanned OK!");
    EXPECT_EQ(Find<QLineEdit>("txtCompany")->text(), "RBH - Rothbury Hall Tobacco");
    EXPECT_EQ(Find<QLineEdit>("txtCase")->text(), "12150");
}

INSTANTIATE_ON_SQLITE(DemoScanScreenTest);

}  // namespace
