// "&Add" on the print screen opens the grade case profiles of its grade; what is changed
// there is what the print screen offers afterwards, and a label printed with a new profile
// carries its net weight in its text and its barcode.
#include "CaseBarcode.h"
#include "MessageBox.h"
#include "ModalRunner.h"
#include "MultiColumnCombo.h"
#include "MultiColumnList.h"
#include "Printers.h"
#include "PrintingTestSupport.h"
#include "ScreenTest.h"
#include "Session.h"
#include "frmContainerProfile.h"
#include "frmGradeCase.h"
#include "frmPrintParms.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <memory>

namespace {

const QString kPdfEntry = QStringLiteral("PDF Folder");

// The demo plant at station PACK1, the supervisor logged in, jobs printed into a PDF folder.
class GradeCasesFromPrintScreen : public DemoPlantScreenTest {
protected:
    void SetUp() override {
        DemoPlantScreenTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        Session::instance().StationID =
            db->Scalar("SELECT StationID FROM station WHERE StationCode = 'PACK1'").toInt();
        Session::instance().LabelDataSource = db->Name();
        Printers::setTestPrinters({kPdfEntry}, kPdfEntry);
        m_pdfFolderEnv = std::make_unique<ScopedEnv>("QUILLON_PDF_DIR", m_pdfFolder.path());
        LogIn("supervisor");
    }
    void TearDown() override {
        m_pdfFolderEnv.reset();
        DemoPlantScreenTest::TearDown();
    }

    int GradeId(const QString& code) const {
        return db->Scalar("SELECT GradeId FROM grade WHERE GradeCode = ?", {code}).toInt();
    }
    static frmPrintParms& OpenGrade(int gradeId) {
        ScreenParms parms;
        parms.Id1 = gradeId;
        frmPrintParms& screen = Open<frmPrintParms>(parms);
        EXPECT_TRUE(Activate(&screen));
        return screen;
    }
    static MultiColumnCombo* Profiles() { return Find<MultiColumnCombo>("fpcContainerProfile"); }
    static QStringList ProfileRows() {
        QStringList rows;
        for (int row = 0; row < Profiles()->RowCount(); ++row)
            rows << Profiles()->RowText(row);
        return rows;
    }

    QTemporaryDir m_pdfFolder;
    std::unique_ptr<ScopedEnv> m_pdfFolderEnv;
};

TEST_P(GradeCasesFromPrintScreen, AddOpensTheGradesProfilesAndTheComboFollowsThem) {
    const int grade = GradeId("RBH-805-11");  // one profile: 210 / 10 / 200 KG
    OpenGrade(grade);
    ASSERT_EQ(ProfileRows(), QStringList({"G=210.00 KG T=10.00 KG N=200.00 KG"}));
    ASSERT_TRUE(Find<QPushButton>("cmdAdd")->isEnabled());

    int opened = 0;
    OnModal<frmGradeCase>([&](frmGradeCase& screen) {
        ++opened;
        auto* assigned = Find<MultiColumnList>(&screen, "fplAssignedCases");
        auto* unassigned = Find<MultiColumnList>(&screen, "fplUnassignedCases");
        EXPECT_EQ(assigned->RowCount(), 1);
        unassigned->SelectRow(0);  // the lightest other profile: 13 / 0.5 / 12.5 KG
        Click(&screen, "cmdAdd");
        Click(&screen, "cmdClose");
    });
    Click("cmdAdd");
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(ProfileRows(), QStringList({"SELECT", "G=210.00 KG T=10.00 KG N=200.00 KG",
                                          "G=13.00 KG T=0.50 KG N=12.50 KG"}));
    EXPECT_EQ(Profiles()->SelectedIndex(), 0);
    EXPECT_FALSE(Find<QPushButton>("cmdPrint")->isEnabled());  // "SELECT" is no profile
    EXPECT_TRUE(MessageBox::shown().isEmpty());
}

INSTANTIATE_ON_BOTH_ENGINES(GradeCasesFromPrintScreen);

// The dispatcher reads the embedded file here; the label's numbers come from the record
// library's view on either engine (CaseProfileRecordsTest).
class NewProfileLabel : public GradeCasesFromPrintScreen {};

// As a new user tries it: a new profile made the default, then a label printed with it.
TEST_P(NewProfileLabel, ANewProfilePrintsItsNetWeightOnTheLabelAndInItsBarcode) {
    const int grade = GradeId("RBH-805-11");
    OpenGrade(grade);
    ModalRunner::setTestHandler([](QDialog& dialog) {
        if (auto* editor = qobject_cast<frmContainerProfile*>(&dialog)) {
            Find<QLineEdit>(editor, "txtGrossWeight")->setText("92.63");
            Find<QLineEdit>(editor, "txtTareWeight")->setText("2.50");
            Find<QLineEdit>(editor, "txtNetWeight")->setText("90.13");
            auto* units = Find<QComboBox>(editor, "cboWeightUomId");
            units->setCurrentIndex(units->findText("KG", Qt::MatchStartsWith));
            Click(editor, "cmdOk");
            return;
        }
        auto* screen = qobject_cast<frmGradeCase*>(&dialog);
        ASSERT_NE(screen, nullptr);
        Click(screen, "cmdNew");  // the new profile is selected on the right
        Click(screen, "cmdAdd");
        auto* assigned = Find<MultiColumnList>(screen, "fplAssignedCases");
        const int row = assigned->RowText(0).startsWith("92.63") ? 0 : 1;
        ASSERT_EQ(assigned->RowText(row), "92.63\t2.50\t90.13\tKG\tNo");
        assigned->SelectRow(row);
        Click(screen, "cmdSetDefault");
        EXPECT_EQ(assigned->CellText(row, 4), "Yes");
        Click(screen, "cmdClose");
    });
    Click("cmdAdd");
    ModalRunner::setTestHandler({});
    ASSERT_TRUE(MessageBox::shown().isEmpty()) << LastMessage().text.toStdString();

    const int row = ProfileRows().indexOf("G=92.63 KG T=2.50 KG N=90.13 KG");
    ASSERT_GT(row, 0);
    Profiles()->SelectRow(row);
    Find<QComboBox>("cboPrinters")->setCurrentText(kPdfEntry);
    Type("txtCopies", "1");
    Type("txtHowMany", "1");
    Click("cmdPrint");
    ASSERT_TRUE(MessageBox::shown().isEmpty()) << LastMessage().text.toStdString();

    const QStringList pdfs = FilesIn(m_pdfFolder.path());
    ASSERT_EQ(pdfs.size(), 1);
    const QString pdf = m_pdfFolder.filePath(pdfs.first());
    const QList<QStringList> pages = DecodePdfBarcodes(pdf);
    ASSERT_EQ(pages.size(), 1);
    const QString barcode = pages.first().value(0);
    EXPECT_EQ(CaseBarcode::NetWeight(barcode), 90.13);
    EXPECT_EQ(barcode.right(6), "009013");
    const ToolRun text = RunTool("pdftotext", {pdf, "-"});
    EXPECT_TRUE(text.out.contains("Net: 90.13 KG")) << text.out.toStdString();
    // The printed case scans back to the profile: its net weight finds it for the grade.
    EXPECT_EQ(db->Scalar("SELECT COUNT(*) FROM vgradecaselist WHERE GradeId = ? AND "
                         "NetWeight = " +
                             QString::number(CaseBarcode::NetWeight(barcode)),
                         {grade})
                  .toInt(),
              1);
}

INSTANTIATE_ON_SQLITE(NewProfileLabel);

}  // namespace
