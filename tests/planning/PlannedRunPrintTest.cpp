// The office's plan reaches the line: a run planned with two grades and released in Run
// Planning appears on another station's board at its next Refresh, the supervisor starts
// prizing it there, and a label of its grade prints in run mode through the real dispatcher.
#include "MessageBox.h"
#include "PlanningScreenTest.h"
#include "Printers.h"
#include "PrintingTestSupport.h"
#include "frmPrintMain.h"
#include "frmPrintParms.h"
#include "frmRunPlanning.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QTemporaryDir>

#include <memory>

namespace {

const QString kPdfEntry = QStringLiteral("PDF Folder");

class PlannedRunPrint : public PlanningScreenTest {
protected:
    void Arrange() override {
        PlanningScreenTest::Arrange();
        Printers::setTestPrinters({QStringLiteral("Zebra"), kPdfEntry}, kPdfEntry);
        m_pdfFolderEnv = std::make_unique<ScopedEnv>("QUILLON_PDF_DIR", m_pdfFolder.path());
        m_service = std::make_unique<TestLabelDataSource>(*db, QStringLiteral("tolvane_plan_test"));
        Session::instance().LabelDataSource = m_service->Name();
    }
    void TearDown() override {
        m_service.reset();
        m_pdfFolderEnv.reset();
        PlanningScreenTest::TearDown();
    }

    QTemporaryDir m_pdfFolder;
    std::unique_ptr<ScopedEnv> m_pdfFolderEnv;
    std::unique_ptr<TestLabelDataSource> m_service;
};

TEST_P(PlannedRunPrint, AReleasedRunReachesAnotherBoardAtRefreshAndItsGradePrintsInRunMode) {
    // Another station's board, open before the run is planned.
    frmPrintMain otherBoard;
    otherBoard.resize(900, 640);
    otherBoard.show();
    auto* boardRuns = Find<MultiColumnList>(&otherBoard, "fplRun");
    const int runsBefore = boardRuns->RowCount();

    frmRunPlanning& planning = Open<frmRunPlanning>(QSize(900, 720));
    PlanRun(&planning, QDate(2011, 10, 4), QStringLiteral("JTI"),
            {QStringLiteral("JTI-C2L-11"), QStringLiteral("FWK-STM-11")},
            QStringLiteral("Released"));
    ASSERT_TRUE(MessageBox::shown().isEmpty()) << LastMessage().text.toStdString();
    EXPECT_EQ(boardRuns->RowCount(), runsBefore);

    Click(&otherBoard, "cmdRefresh");
    ASSERT_EQ(boardRuns->RowCount(), runsBefore + 1);
    const int row = static_cast<int>(Column(boardRuns, 4).indexOf(QStringLiteral("21")));
    ASSERT_GE(row, 0);
    EXPECT_EQ(boardRuns->RowText(row), "JTI\tJTI-C2L-11\t\t2011/10/04\t21\tReleased");
    ClickRow(boardRuns, row);
    auto* grades = Find<MultiColumnList>(&otherBoard, "fplGrades");
    EXPECT_EQ(Column(grades, 0), QStringList({"JTI-C2L-11", "FWK-STM-11"}));

    // The supervisor at that board starts prizing it, and a label of its grade prints.
    LogIn(QStringLiteral("supervisor"));
    AnswerNext(MsgAnswer::Yes);
    Click(&otherBoard, "cmdStartPrizing");
    EXPECT_EQ(StoredStatus(QStringLiteral("2011-10-04"), 21), "PR");
    bool runMode = false;
    QString printed;
    OnModal<frmPrintParms>([&](frmPrintParms& parms) {
        runMode = parms.RunMode();
        Type(&parms, "txtHowMany", QStringLiteral("2"));
        Click(&parms, "cmdPrint");
        printed = Find<QLabel>(&parms, "lblPrinted")->text();
        Click(&parms, "cmdClose");
    });
    DoubleClickRow(grades, 0);
    EXPECT_TRUE(runMode);
    EXPECT_TRUE(printed.startsWith("Printed cases 5021 to 5022 (2 labels) into the PDF folder"))
        << printed.toStdString() << " / " << LastMessage().text.toStdString();
    ASSERT_EQ(FilesIn(m_pdfFolder.path()).size(), 1);
    EXPECT_EQ(PdfPageCount(m_pdfFolder.filePath(FilesIn(m_pdfFolder.path()).first())), 2);
    // The cases belong to the planned run's stage.
    EXPECT_EQ(db->Scalar(QStringLiteral("SELECT COUNT(*) FROM container c JOIN prizedheaderstage s "
                                        "ON s.PrizedHeaderStageId = c.PrizedHeaderStageId JOIN "
                                        "productionrun r ON r.ProductionRunId = s.ProductionRunId "
                                        "WHERE r.RunSequence = 21"))
                  .toInt(),
              2);

    // Finished at the board.
    AnswerNext(MsgAnswer::Yes);
    Click(&otherBoard, "cmdFinishPrizing");
    EXPECT_EQ(StoredStatus(QStringLiteral("2011-10-04"), 21), "CL");
}

INSTANTIATE_ON_BOTH_ENGINES(PlannedRunPrint);

}  // namespace
