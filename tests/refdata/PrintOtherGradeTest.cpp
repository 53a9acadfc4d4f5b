// Printing a grade found by the grade lookup: from the board's "&Print Other Grade", and
// from the grade lookup button of the print parameters screen in free mode.
#include "FormServices.h"
#include "Grade.h"
#include "MessageBox.h"
#include "MultiColumnCombo.h"
#include "MultiColumnList.h"
#include "Printers.h"
#include "QStringPrinter.h"
#include "ScreenTest.h"
#include "Session.h"
#include "frmCompanyLookup.h"
#include "frmGradeLookup.h"
#include "frmPrintMain.h"
#include "frmPrintParms.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

namespace {

// The name Arrange registers as one of the two test printers and passes again as the second
// argument of setTestPrinters.
const QString kPdfEntry = QStringLiteral("PDF Folder");

// The demo plant (season 2011) at station PACK1, printing into a PDF folder with the real
// dispatcher from this test's database.
class PrintOtherGradeTest : public DemoPlantScreenTest {
protected:
    // Runs before each test. It places the session at the station whose code is PACK1 and points
    // label data at this test's database. It saves the current QUILLON_PDF_DIR before pointing it
    // at the temporary folder, so TearDown can put it back.
    void Arrange() override {
        Session& session = Session::instance();
        session.StationID =
            db->Scalar("SELECT StationID FROM station WHERE StationCode = 'PACK1'").toInt();
        session.LabelDataSource = db->Name();
        Printers::setTestPrinters({QStringLiteral("Zebra"), kPdfEntry}, kPdfEntry);
        // Saved before qputenv overwrites it; a null value here tells TearDown there was no
        // variable to restore.
        m_oldPdfDir = qgetenv("QUILLON_PDF_DIR");
        qputenv("QUILLON_PDF_DIR", m_pdfFolder.path().toUtf8());
    }
    // Restores the environment before the base teardown, so the PDF folder setting never leaks
    // into a later test.
    void TearDown() override {
        if (m_oldPdfDir.isNull())
            qunsetenv("QUILLON_PDF_DIR");
        else
            qputenv("QUILLON_PDF_DIR", m_oldPdfDir);
        DemoPlantScreenTest::TearDown();
    }

    int GradeId(const QString& code) const {
        return db->Scalar("SELECT GradeId FROM grade WHERE GradeCode = ?", {code}).toInt();
    }
    // Counts containers of the grade whose numbers fall in the inclusive BETWEEN range; printing 3
    // cases from 5021 makes Cases("JTI-C2L-11", 5021, 5023) equal 3.
    int Cases(const QString& gradeCode, int first, int last) const {
        return db
            ->Scalar(
                "SELECT COUNT(*) FROM container WHERE GradeId = ? AND ContainerNumber "
                "BETWEEN ? AND ?",
                {GradeId(gradeCode), first, last})
            .toInt();
    }
    // Counts only files in the temporary folder; the first board test expects a single file after
    // printing three cases.
    int Pdfs() const {
        return static_cast<int>(QDir(m_pdfFolder.path()).entryList(QDir::Files).size());
    }

    // The grade lookup as an operator uses it: a company code typed and left, Find, and
    // the row of that grade double-clicked.
    static void PickByCompany(frmGradeLookup& lookup, const QString& companyCode,
                              const QString& gradeCode) {
        auto* company = Find<QLineEdit>(&lookup, "txtCompany");
        // Focus first, so the Tab below is a leaving of the company box and its handling runs
        // before Find.
        company->setFocus(Qt::MouseFocusReason);
        Type(&lookup, "txtCompany", companyCode);
        QTest::keyClick(company, Qt::Key_Tab);
        Click(&lookup, "cmdFind");
        auto* grades = Find<MultiColumnList>(&lookup, "fplGrades");
        // indexOf gives -1 when no row of column 2 holds the grade code, which the next assertion
        // rejects.
        const int row = static_cast<int>(Column(grades, 2).indexOf(gradeCode));
        // An ASSERT in this void helper only returns from the helper; the calling test goes on and
        // reports the failure.
        ASSERT_GE(row, 0) << gradeCode.toStdString();
        DoubleClickRow(grades, row);
    }

    // Every modal screen opened from now on is handed to the function of its class.
    struct Steps {
        // Left empty, a member makes a dialog of that class count as unexpected in OnScreens.
        std::function<void(frmGradeLookup&)> lookup = {};
        std::function<void(frmPrintParms&)> printParms = {};
    };
    static void OnScreens(Steps steps) {
        // Steps is copied into the handler because it runs later, when a modal opens during some
        // Click, after OnScreens has returned.
        OnModal<QDialog>([steps](QDialog& dialog) {
            // qobject_cast yields null for any other class, so each dialog reaches at most one
            // function, and any other dialog becomes a test failure.
            if (auto* lookup = qobject_cast<frmGradeLookup*>(&dialog); lookup && steps.lookup)
                steps.lookup(*lookup);
            else if (auto* parms = qobject_cast<frmPrintParms*>(&dialog); parms && steps.printParms)
                steps.printParms(*parms);
            else
                ADD_FAILURE() << "unexpected " << dialog.metaObject()->className();
        });
    }

    // Created with the fixture, before Arrange reads its path; QTemporaryDir removes it and its
    // PDFs when the fixture is destroyed.
    QTemporaryDir m_pdfFolder;
    QByteArray m_oldPdfDir;
};

// --- The board -----------------------------------------------------------------------

class BoardPrintOtherGrade : public PrintOtherGradeTest {};

TEST_P(BoardPrintOtherGrade, AGradeFoundByCompanyPrintsInFreeModeAndTheBoardComesBack) {
    frmPrintMain& board = Open<frmPrintMain>(QSize(900, 640));
    auto* runs = Find<MultiColumnList>("fplRun");
    auto* grades = Find<MultiColumnList>("fplGrades");
    ASSERT_GE(runs->RowCount(), 2);
    // Row 1 rather than 0, so the later checks show the board restored a selection that is not the
    // default.
    ClickRow(runs, 1);
    const int runKey = runs->RowItemData(1);
    ASSERT_GE(grades->RowCount(), 2);
    ClickRow(grades, 1);

    // Filled by the screen handlers while cmdReprint is being handled, and checked only after that
    // Click returns.
    QString shownGrade;
    bool freeMode = false;
    bool timerOff = false;
    OnScreens({.lookup =
                   [&](frmGradeLookup& lookup) {
                       // Recorded while the lookup is open, to show the refresh timer is stopped
                       // during the lookup and running again afterwards.
                       timerOff = !board.tmrRefresh->isActive();
                       PickByCompany(lookup, "jti", "JTI-C2L-11");
                   },
               .printParms =
                   [&](frmPrintParms& parms) {
                       shownGrade = Find<QLineEdit>(&parms, "txtGradeCode")->text();
                       // Free mode here means no run mode and the grade lookup button left
                       // enabled.
                       freeMode = !parms.RunMode() &&
                                  Find<QPushButton>(&parms, "cmdGradeLookup")->isEnabled();
                       Find<MultiColumnCombo>(&parms, "fpcContainerProfile")->SelectRow(1);
                       Type(&parms, "txtCopies", "1");
                       // Three cases, which Cases checks as container numbers 5021 to 5023.
                       Type(&parms, "txtHowMany", "3");
                       Click(&parms, "cmdPrint");
                       Click(&parms, "cmdClose");
                   }});
    // Opens the lookup, then the print parameters screen; both are driven by the handlers above
    // before this call returns.
    Click("cmdReprint");

    EXPECT_TRUE(timerOff);
    EXPECT_TRUE(board.tmrRefresh->isActive());
    EXPECT_EQ(shownGrade, "JTI-C2L-11");
    EXPECT_TRUE(freeMode);
    EXPECT_TRUE(MessageBox::shown().isEmpty()) << LastMessage().text.toStdString();
    EXPECT_EQ(Cases("JTI-C2L-11", 5021, 5023), 3);
    EXPECT_EQ(Pdfs(), 1);
    // Back on the run and grade row it was on, no parameters left behind.
    EXPECT_EQ(GetSelectedItemData(runs), runKey);
    EXPECT_EQ(grades->SelectedIndex(), 1);
    // A default ScreenParms answer means the board left no parameters behind.
    EXPECT_EQ(Answer(), ScreenParms());
}

TEST_P(BoardPrintOtherGrade, ACancelledLookupOpensNothingAndLeavesTheBoard) {
    frmPrintMain& board = Open<frmPrintMain>(QSize(900, 640));
    auto* runs = Find<MultiColumnList>("fplRun");
    ClickRow(runs, 1);
    const QStringList gradesBefore = Column(Find<MultiColumnList>("fplGrades"), 0);
    // An unchanged tick count after the cancelled lookup shows the board was not refreshed.
    const int ticks = board.TickCount();
    // Only the lookup has a function here, so a print parameters screen opening would fail the
    // test.
    OnScreens({.lookup = [](frmGradeLookup& lookup) { Click(&lookup, "cmdCancel"); }});
    Click("cmdReprint");
    EXPECT_EQ(runs->SelectedIndex(), 1);
    EXPECT_EQ(Column(Find<MultiColumnList>("fplGrades"), 0), gradesBefore);
    EXPECT_EQ(board.TickCount(), ticks);
    EXPECT_TRUE(board.tmrRefresh->isActive());
    EXPECT_EQ(Answer(), ScreenParms());
    EXPECT_EQ(Pdfs(), 0);
}

INSTANTIATE_ON_SQLITE(BoardPrintOtherGrade);

// --- The print parameters screen -----------------------------------------------------

class PrintParmsGradeLookup : public PrintOtherGradeTest {
protected:
    // The grade is passed to the screen through Id1.
    frmPrintParms& OpenGrade(const QString& code) const {
        ScreenParms parms;
        parms.Id1 = GradeId(code);
        return Open<frmPrintParms>(parms);
    }
    // The lookup picks the grade whose code begins with the text.
    static void LookUp(const QString& gradeCode) {
        // Installed before the click because the lookup opens modally inside Click and must be
        // driven from the handler.
        OnScreens({.lookup = [gradeCode](frmGradeLookup& lookup) {
            Find<QCheckBox>(&lookup, "chkGrowingYear")->setChecked(false);
            Find<QLineEdit>(&lookup, "txtGradeCode")->setText(gradeCode);
            Click(&lookup, "cmdFind");
            Click(&lookup, "cmdOk");
        }});
        Click("cmdGradeLookup");
    }
    static QString Text(const char* box) { return Find<QLineEdit>(box)->text(); }
};

TEST_P(PrintParmsGradeLookup, TheGradeChosenReplacesTheOneShown) {
    frmPrintParms& parms = OpenGrade("RBH-804-10");  // a STRIP grade: no stem label
    EXPECT_TRUE(Find<QPushButton>("cmdStemLabel")->isHidden());
    Type("txtHowMany", "4");
    LookUp("JTI-C2L");
    EXPECT_EQ(parms.CurrentGrade().GradeCode(), "JTI-C2L-11");
    EXPECT_EQ(Text("txtGradeCode"), "JTI-C2L-11");
    EXPECT_EQ(Text("txtPrizedGrade"), "C2L");
    EXPECT_EQ(Text("txtStartCase"), "5021");
    // Typed as 4 for the earlier grade, the count is cleared when the grade changes, and so is the
    // end case.
    EXPECT_EQ(Text("txtHowMany"), "");  // the count was for the other grade
    EXPECT_EQ(Text("txtEndCase"), "");
    EXPECT_FALSE(Find<QPushButton>("cmdStemLabel")->isHidden());
    EXPECT_FALSE(Find<QPushButton>("cmdSave")->isEnabled());
    EXPECT_TRUE(MessageBox::shown().isEmpty());
    EXPECT_EQ(Answer(), ScreenParms());

    // Cancelled: the grade stays.
    OnScreens({.lookup = [](frmGradeLookup& lookup) { Click(&lookup, "cmdCancel"); }});
    Click("cmdGradeLookup");
    EXPECT_EQ(Text("txtGradeCode"), "JTI-C2L-11");
}

TEST_P(PrintParmsGradeLookup, UnsavedLabelDataIsAskedAboutBeforeTheGradeChanges) {
    const struct {
        MsgAnswer answer;
        int storedFirstCase;
    } cases[] = {{MsgAnswer::No, 1}, {MsgAnswer::Yes, 777}};
    for (const auto& c : cases) {
        // Reset in every round, so each round starts with FirstCaseNo 1 whatever the order of the
        // cases.
        db->Exec("UPDATE grade SET FirstCaseNo = 1 WHERE GradeCode = 'RBH-805-11'");
        // Cleared so the size checks count only this round's messages.
        MessageBox::clearShown();
        OpenGrade("RBH-805-11");
        QLineEdit* firstCase = Find<QLineEdit>("txtFirstCaseNo");
        firstCase->setFocus(Qt::MouseFocusReason);
        Type("txtFirstCaseNo", "777");
        QTest::keyClick(firstCase, Qt::Key_Tab);
        ASSERT_TRUE(Find<QPushButton>("cmdSave")->isEnabled());
        // Queues the answer that the next message box will return.
        AnswerNext(c.answer);
        LookUp("JTI-X3F");
        ASSERT_EQ(MessageBox::shown().size(), 1);
        EXPECT_EQ(LastMessage().text, "You have made changes.  Would you like to save them?");
        EXPECT_EQ(LastMessage().title, "Save Changes?");
        // The grade changes on either answer; only what is stored differs.
        EXPECT_EQ(Text("txtGradeCode"), "JTI-X3F-11");
        EXPECT_EQ(
            db->Scalar("SELECT FirstCaseNo FROM grade WHERE GradeCode = 'RBH-805-11'").toInt(),
            c.storedFirstCase);
        // Nothing is asked again on closing: the grade shown has no changes.
        Click("cmdClose");
        EXPECT_EQ(MessageBox::shown().size(), 1);
    }
}

INSTANTIATE_ON_SQLITE(PrintParmsGradeLookup);

}  // namespace
