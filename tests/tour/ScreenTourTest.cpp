// The screen tour (docs/tour.md): every screen and a set of message boxes of each kind,
// reached on the demo plant as an operator reaches them, and the labels of every shipped
// format printed by the real dispatcher from the screens that print them. Each case writes
// its pictures and PDFs into the tour folder and fails when a screen cannot be opened or
// comes out empty.
#include "DemoPlant.h"
#include "MultiColumnCombo.h"
#include "MultiColumnList.h"
#include "PseudoScanner.h"
#include "ScannerPort.h"
#include "Session.h"
#include "TourSupport.h"
#include "WhilePrinting.h"
#include "frmCompanyLookup.h"
#include "frmContainerProfile.h"
#include "frmGradeCase.h"
#include "frmGradeLookup.h"
#include "frmJobProgress.h"
#include "frmLabelDesigner.h"
#include "frmLocationLookup.h"
#include "frmPrintHistory.h"
#include "frmPrintMain.h"
#include "frmPrintParms.h"
#include "frmPrintStemList.h"
#include "frmPrizingLabelTest.h"
#include "frmRunPlanning.h"
#include "frmSystemSettings.h"
#include "frmUserLogin.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTextBlock>

namespace {

const QString kPassword = QString::fromLatin1(DemoPlant::Password);

// The box's text replaced by what an operator types: focus, everything selected, typed over,
// and left with Tab (the screens act when a box is left).
void TypeOver(QWidget* screen, const char* box, const QString& text) {
    auto* edit = ScreenTest::Find<QLineEdit>(screen, box);
    edit->setFocus(Qt::MouseFocusReason);
    edit->selectAll();
    if (text.isEmpty())
        QTest::keyClick(edit, Qt::Key_Delete);
    else
        ScreenTest::Type(screen, box, text);
    QTest::keyClick(edit, Qt::Key_Tab);
}

// --- The login ---------------------------------------------------------------------------

TEST_P(ScreenTour, LoginAndConnectionSettings) {
    Expect({"frmUserLogin.png", "frmSystemSettings.png"});
    Session::instance().CommandLine = QStringLiteral("-STATION:PACK1");
    frmUserLogin& login = Open<frmUserLogin>();
    Type("txtUserName", QStringLiteral("supervisor"));
    Type("txtPassword", kPassword);
    Snap(login, QStringLiteral("frmUserLogin"));

    On<frmSystemSettings>([](frmSystemSettings& settings) {
        Snap(settings, QStringLiteral("frmSystemSettings"));
        Click(&settings, "cmdCancel");
    });
    Click("cmdChange");
}

TEST_P(ScreenTour, LoginMessages) {
    Session::instance().CommandLine = QStringLiteral("-STATION:PACK1");
    Open<frmUserLogin>();
    Type("txtUserName", QStringLiteral("operator"));
    Type("txtPassword", QStringLiteral("tolvane-dem0"));
    SnapBox(QStringLiteral("box-invalid-login"), MsgAnswer::Ok, [] { Click("cmdLogin"); });

    TypeOver(Opened(), "txtUserName", QStringLiteral("former"));
    TypeOver(Opened(), "txtPassword", kPassword);
    SnapBox(QStringLiteral("box-logon"), MsgAnswer::Ok, [] { Click("cmdLogin"); });

    // Plant mode at a station the plant does not know.
    Session::instance().CommandLine = QStringLiteral("-STATION:PACK7 -PLANT");
    Open<frmUserLogin>();
    Type("txtUserName", QStringLiteral("operator"));
    Type("txtPassword", kPassword);
    Type("txtShift", QStringLiteral("1"));
    SnapBox(QStringLiteral("box-station-setup-error"), MsgAnswer::Ok, [] { Click("cmdLogin"); });
}

// --- The run board -----------------------------------------------------------------------

TEST_P(ScreenTour, RunBoard) {
    LogInAs(QStringLiteral("supervisor"), QStringLiteral("PACK1"));
    frmPrintMain& board = Board(QStringLiteral("JTI-C2L-11"), QStringLiteral("C2L"));
    Snap(board, QStringLiteral("frmPrintMain"));
}

// --- Run planning ------------------------------------------------------------------------

// The office's screen from the board's "Plan &Runs" (as manager, at the office's station):
// the runs from today, the MISSING! run shown; its release refused, naming the grade.
TEST_P(ScreenTour, RunPlanning) {
    Expect({"frmRunPlanning.png", "box-run-not-released.png", "box-run-save-changes.png"});
    LogInAs(QStringLiteral("manager"), QStringLiteral("OFFICE"));
    Board();
    On<frmRunPlanning>([](frmRunPlanning& planning) {
        auto* grades = Find<MultiColumnList>(&planning, "fplGrades");
        ClickRow(grades, RowWith(grades, QStringLiteral("JTI-X3F-11")));
        Snap(planning, QStringLiteral("frmRunPlanning"));
        auto* status = Find<QComboBox>(&planning, "cboStatus");
        status->setCurrentIndex(status->findText(QStringLiteral("Released")));
        SnapBox(QStringLiteral("box-run-not-released"), MsgAnswer::Ok,
                [&planning] { Click(&planning, "cmdSave"); });
        SnapBox(QStringLiteral("box-run-save-changes"), MsgAnswer::No,
                [&planning] { Click(&planning, "cmdClose"); });
    });
    Click("cmdPlanRuns");
}

// --- Printing case labels ----------------------------------------------------------------

// A grade stage of the released JTI run, from the board's Labels button: the refusals and
// questions of the Print button, then five cases printed (StandardCase.btw).
TEST_P(ScreenTour, PrintParametersForARunStage) {
    Expect({"box-cant-print.png", "box-confirm-copies.png", "frmPrintParms-run.png",
            "StandardCase.pdf"});
    LogInAs(QStringLiteral("supervisor"), QStringLiteral("PACK1"));
    Board(QStringLiteral("JTI-C2L-11"), QStringLiteral("C2L"));
    On<frmPrintParms>([this](frmPrintParms& parms) {
        SnapBox(QStringLiteral("box-cant-print"), MsgAnswer::Ok,
                [&parms] { Click(&parms, "cmdPrint"); });
        TypeOver(&parms, "txtHowMany", QStringLiteral("5"));
        TypeOver(&parms, "txtCopies", QStringLiteral("8"));
        SnapBox(QStringLiteral("box-confirm-copies"), MsgAnswer::No,
                [&parms] { Click(&parms, "cmdPrint"); });
        TypeOver(&parms, "txtCopies", QStringLiteral("2"));
        Snap(parms, QStringLiteral("frmPrintParms-run"));
        Click(&parms, "cmdPrint");
        KeepLabelPdf(QStringLiteral("StandardCase"));
        Click(&parms, "cmdClose");
    });
    Click("cmdLabels");
}

// A print of 10,000 labels watched in its progress window, a print cancelled, a range
// printed again and its question, and the grade's history.
TEST_P(ScreenTour, PrintProgressReprintAndHistory) {
    Expect({"frmJobProgress.png", "box-print-cancelled.png", "box-printed-before.png",
            "frmPrintHistory.png"});
    LogInAs(QStringLiteral("supervisor"), QStringLiteral("PACK2"));
    Board(QStringLiteral("JTI-C2L-11"), QStringLiteral("C2L"));
    On<frmPrintHistory>([](frmPrintHistory& history) {
        Snap(history, QStringLiteral("frmPrintHistory"));
        Click(&history, "cmdClose");
    });
    On<frmPrintParms>([](frmPrintParms& parms) {
        TypeOver(&parms, "txtHowMany", QStringLiteral("5000"));  // two copies each
        const WhilePrinting watch(
            WhilePrinting::When::Drawing,
            [](frmJobProgress& progress) { Snap(progress, QStringLiteral("frmJobProgress")); },
            400);
        Click(&parms, "cmdPrint");

        TypeOver(&parms, "txtStartCase", QStringLiteral("10021"));
        SnapBox(QStringLiteral("box-print-cancelled"), MsgAnswer::Ok, [&parms] {
            const WhilePrinting cancel(WhilePrinting::When::Drawing, [](frmJobProgress& progress) {
                Click(&progress, "cmdCancel");
            });
            Click(&parms, "cmdPrint");
        });

        TypeOver(&parms, "txtStartCase", QStringLiteral("9971"));
        TypeOver(&parms, "txtHowMany", QStringLiteral("100"));
        SnapBox(QStringLiteral("box-printed-before"), MsgAnswer::No,
                [&parms] { Click(&parms, "cmdPrint"); });
        Click(&parms, "cmdHistory");
        Click(&parms, "cmdClose");
    });
    Click("cmdLabels");
}

// "&Print Other Grade": the grade lookup with its company and location lookups, then the
// print screen for the grade alone (RbhCase.btw), with a change left unsaved on closing.
TEST_P(ScreenTour, PrintParametersForAGrade) {
    Expect({"box-no-grades.png", "frmCompanyLookup.png", "box-no-companies.png",
            "frmLocationLookup.png", "box-no-locations.png", "frmGradeLookup.png",
            "frmPrintParms-grade.png", "RbhCase.pdf", "box-save-changes.png"});
    LogInAs(QStringLiteral("supervisor"), QStringLiteral("PACK1"));
    Board(QStringLiteral("JTI-C2L-11"), QStringLiteral("C2L"));
    On<frmCompanyLookup>([](frmCompanyLookup& lookup) {
        Type(&lookup, "txtCompanyName", QStringLiteral("r"));
        Click(&lookup, "cmdFind");
        auto* companies = Find<MultiColumnList>(&lookup, "fplCompanies");
        ClickRow(companies, RowWith(companies, QStringLiteral("RBH")));
        Snap(lookup, QStringLiteral("frmCompanyLookup"));
        SnapBox(QStringLiteral("box-no-companies"), MsgAnswer::Ok, [&lookup] {
            TypeOver(&lookup, "txtCompanyName", QStringLiteral("Nobody & Sons"));
            Click(&lookup, "cmdFind");
        });
        TypeOver(&lookup, "txtCompanyName", QString());
        Click(&lookup, "cmdFind");
        ClickRow(companies, RowWith(companies, QStringLiteral("RBH")));
        Click(&lookup, "cmdOk");
    });
    On<frmLocationLookup>([](frmLocationLookup& lookup) {
        Click(&lookup, "cmdFind");
        Snap(lookup, QStringLiteral("frmLocationLookup"));
        SnapBox(QStringLiteral("box-no-locations"), MsgAnswer::Ok, [&lookup] {
            TypeOver(&lookup, "txtLocationCode", QStringLiteral("ZZ9"));
            Click(&lookup, "cmdFind");
        });
        Click(&lookup, "cmdCancel");
    });
    On<frmGradeLookup>([](frmGradeLookup& lookup) {
        SnapBox(QStringLiteral("box-no-grades"), MsgAnswer::Ok, [&lookup] {
            TypeOver(&lookup, "txtGradeCode", QStringLiteral("XYZ"));
            Click(&lookup, "cmdFind");
        });
        TypeOver(&lookup, "txtGradeCode", QString());
        Find<QCheckBox>(&lookup, "chkGrowingYear")->setChecked(false);
        Click(&lookup, "cmdCompanyLookup");
        Click(&lookup, "cmdGrowingLocationLookup");
        Click(&lookup, "cmdFind");
        auto* grades = Find<MultiColumnList>(&lookup, "fplGrades");
        ClickRow(grades, RowWith(grades, QStringLiteral("RBH-803-10")));
        Snap(lookup, QStringLiteral("frmGradeLookup"));
        Click(&lookup, "cmdOk");
    });
    On<frmPrintParms>([this](frmPrintParms& parms) {
        Find<MultiColumnCombo>(&parms, "fpcContainerProfile")->SelectRow(1);
        TypeOver(&parms, "txtCopies", QStringLiteral("1"));
        TypeOver(&parms, "txtHowMany", QStringLiteral("3"));
        Snap(parms, QStringLiteral("frmPrintParms-grade"));
        Click(&parms, "cmdPrint");
        KeepLabelPdf(QStringLiteral("RbhCase"));
        TypeOver(&parms, "txtFirstCaseNo", QStringLiteral("12101"));
        SnapBox(QStringLiteral("box-save-changes"), MsgAnswer::No,
                [&parms] { Click(&parms, "cmdClose"); });
    });
    Click("cmdReprint");
}

// The case profiles of the prizing grade, from the print screen's Add button, and a new
// profile being entered.
TEST_P(ScreenTour, CaseProfiles) {
    Expect({"frmGradeCase.png", "box-update-cases.png", "box-profile-not-valid.png",
            "frmContainerProfile.png"});
    LogInAs(QStringLiteral("supervisor"), QStringLiteral("PACK1"));
    Board(QStringLiteral("RBH-805-11"), QStringLiteral("805"));
    On<frmContainerProfile>([](frmContainerProfile& editor) {
        TypeOver(&editor, "txtGrossWeight", QStringLiteral("40.50"));
        TypeOver(&editor, "txtTareWeight", QStringLiteral("0.50"));
        TypeOver(&editor, "txtNetWeight", QStringLiteral("40.00"));
        SnapBox(QStringLiteral("box-profile-not-valid"), MsgAnswer::Ok,
                [&editor] { Click(&editor, "cmdOk"); });
        Find<QComboBox>(&editor, "cboWeightUomId")->setCurrentIndex(1);
        Snap(editor, QStringLiteral("frmContainerProfile"));
        Click(&editor, "cmdCancel");
    });
    On<frmGradeCase>([](frmGradeCase& cases) {
        auto* assigned = Find<MultiColumnList>(&cases, "fplAssignedCases");
        ClickRow(assigned, 0);
        Snap(cases, QStringLiteral("frmGradeCase"));
        SnapBox(QStringLiteral("box-update-cases"), MsgAnswer::No,
                [&cases] { Click(&cases, "cmdUpdate"); });
        Click(&cases, "cmdNew");
        Click(&cases, "cmdClose");
    });
    On<frmPrintParms>([](frmPrintParms& parms) {
        Click(&parms, "cmdAdd");
        Click(&parms, "cmdClose");
    });
    Click("cmdLabels");
}

// --- Stem and by-product labels ----------------------------------------------------------

// The run's list from the board (PrizingGrades.btw), and one stem grade's label from its
// print screen (SingleStemPrizingGrade.btw).
TEST_P(ScreenTour, StemLabels) {
    Expect({"frmPrintStemList.png", "PrizingGrades.pdf", "frmPrintStemList-grade.png",
            "SingleStemPrizingGrade.pdf"});
    LogInAs(QStringLiteral("supervisor"), QStringLiteral("PACK1"));
    Board(QStringLiteral("RBH-805-11"), QStringLiteral("805"));
    On<frmPrintStemList>([this](frmPrintStemList& list) {
        Snap(list, QStringLiteral("frmPrintStemList"));
        Click(&list, "cmdPrint");
        KeepLabelPdf(QStringLiteral("PrizingGrades"));
        Click(&list, "cmdClose");
    });
    Click("cmdPrintList");

    auto* grades = Find<MultiColumnList>("fplGrades");
    ClickRow(grades, RowWith(grades, QStringLiteral("STM")));
    On<frmPrintParms>([this](frmPrintParms& parms) {
        On<frmPrintStemList>([this](frmPrintStemList& list) {
            Snap(list, QStringLiteral("frmPrintStemList-grade"));
            Click(&list, "cmdPrint");
            KeepLabelPdf(QStringLiteral("SingleStemPrizingGrade"));
            Click(&list, "cmdClose");
        });
        Click(&parms, "cmdStemLabel");
        Click(&parms, "cmdClose");
    });
    Click("cmdLabels");
}

// --- Scanning ----------------------------------------------------------------------------

// "&Scan Test" at PACK1, its scanner at the far end of a pseudo-terminal: the demo's sample
// barcode, then a case that is in inventory already.
class ScanTour : public ScreenTour {
protected:
    void Arrange() override {
        ScreenTour::Arrange();
        m_scanner.UseAsScanner();
    }
    PseudoScanner m_scanner{1};
};

TEST_P(ScanTour, ScanScreen) {
    Expect({"frmPrizingLabelTest.png", "frmPrizingLabelTest-in-inventory.png"});
    LogInAs(QStringLiteral("operator"), QStringLiteral("PACK1"));
    frmPrintMain& board = Board();
    m_scanner.WatchPort([&board] { return board.Scanner().BytesReceived(); });
    On<frmPrizingLabelTest>([this](frmPrizingLabelTest& screen) {
        m_scanner.Scan(QStringLiteral("RBH          80310012150009041"));
        Snap(screen, QStringLiteral("frmPrizingLabelTest"));
        m_scanner.Scan(QStringLiteral("RBH          80310012149009041"));
        Snap(screen, QStringLiteral("frmPrizingLabelTest-in-inventory"));
        Click(&screen, "cmdClose");
    });
    Click("cmdScanTest");
}

// A station code the plant does not know (outside plant mode the login lets it in).
TEST_P(ScreenTour, ScanTestAtAnUnknownStation) {
    LogInAs(QStringLiteral("operator"), QStringLiteral("PACK7"));
    On<frmPrizingLabelTest>([](frmPrizingLabelTest& screen) { Click(&screen, "cmdClose"); });
    SnapBox(QStringLiteral("box-station-not-configured"), MsgAnswer::Ok, [this] {
        Board();
        Click("cmdScanTest");
    });
}

// --- The label designer ------------------------------------------------------------------

// tolvane-designer on the case format, filled from the demo plant's JTI-C2L-11, the case
// number picked (the program &BarTender starts; here in this process); then a fault typed
// into the format text, and closing with the change unsaved.
TEST_P(ScreenTour, LabelDesigner) {
    frmLabelDesigner& designer = Open<frmLabelDesigner>(QSize(1360, 820));
    designer.UseDataSource(
        QString::fromLatin1(DemoPlant::FileName),
        db->Scalar("SELECT GradeId FROM grade WHERE GradeCode = 'JTI-C2L-11'").toInt());
    designer.OpenFile(qEnvironmentVariable("TOLVANE_SOURCE_DIR") +
                      QStringLiteral("/labels/StandardCase.btw"));
    const int caseNumber = 10;
    Find<QListWidget>("lstFields")->setCurrentRow(caseNumber);
    Snap(designer, QStringLiteral("frmLabelDesigner"));

    Find<QTabWidget>("tabView")->setCurrentIndex(1);
    auto* text = Find<QPlainTextEdit>("txtSource");
    const int line = designer.Document().format()->elements[caseNumber].lineNumber;
    QTextCursor cursor(text->document()->findBlockByNumber(line - 1));
    cursor.movePosition(QTextCursor::EndOfBlock);
    cursor.insertText(QStringLiteral(" colour=red"));
    Snap(designer, QStringLiteral("frmLabelDesigner-fault"));
    SnapBox(QStringLiteral("box-designer-save-changes"), MsgAnswer::Cancel,
            [&designer] { designer.close(); });
    designer.CloseWithoutSaving();
}

INSTANTIATE_ON_SQLITE(ScreenTour);
INSTANTIATE_ON_SQLITE(ScanTour);

// The tour's check for an empty picture, on pictures that are not what a screen shows or of a
// screen that cuts its text off.
TEST(ScreenTourCheck, APictureThatShowsNoScreenIsEmpty) {
    QWidget bare;
    QWidget screen;
    QLabel label(QStringLiteral("Grade Code:"), &screen);
    screen.resize(300, 120);
    screen.show();
    // A wrapped text given the height of one line.
    QWidget cut;
    QLabel wrapped(QStringLiteral("Stem/Byproduct Grade FWK-STM-11 To Run On 2011/10/03 Shift 1"),
                   &cut);
    wrapped.setWordWrap(true);
    wrapped.setGeometry(0, 0, 120, wrapped.fontMetrics().height());
    cut.resize(300, 120);
    cut.show();
    QImage drawn(300, 120, QImage::Format_RGB32);
    drawn.fill(Qt::white);
    drawn.setPixel(150, 60, qRgb(0, 0, 0));
    QImage plain(300, 120, QImage::Format_RGB32);
    plain.fill(Qt::white);
    const struct {
        const char* what;
        const QWidget& widget;
        QImage picture;
        bool empty;
    } cases[] = {
        {"a screen's picture", screen, screen.grab().toImage(), false},
        {"no picture", screen, QImage(), true},
        {"a sliver", screen, drawn.copy(0, 0, 300, 20), true},
        {"a single colour", screen, plain, true},
        {"a window without controls", bare, drawn, true},
        {"a wrapped text cut off", cut, cut.grab().toImage(), true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(!ScreenTour::EmptyReason(c.widget, c.picture).isEmpty(), c.empty) << c.what;
    }
}

// Every shipped label format is printed somewhere on the tour.
TEST(ScreenTourFormats, EveryShippedFormatIsPrintedOnTheTour) {
    const QStringList printed{"PrizingGrades.btw", "RbhCase.btw", "SingleStemPrizingGrade.btw",
                              "StandardCase.btw"};
    QStringList shipped =
        QDir(qEnvironmentVariable("TOLVANE_SOURCE_DIR") + QStringLiteral("/labels"))
            .entryList({QStringLiteral("*.btw")}, QDir::Files, QDir::Name);
    EXPECT_EQ(shipped, printed);
}

}  // namespace
