#include "CommandLine.h"
#include "DesignerArguments.h"
#include "DesignerTestSupport.h"
#include "LabelCanvas.h"
#include "LabelDesignerLauncher.h"
#include "LabelJob.h"
#include "LabelQueries.h"
#include "LabelTestSupport.h"
#include "MessageBox.h"
#include "Printers.h"
#include "PrintingTestSupport.h"
#include "ScreenTest.h"
#include "Session.h"
#include "frmLabelDesigner.h"
#include "frmPrintParms.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

const QString kPdfEntry = QStringLiteral("PDF Folder");
constexpr int kReleasedWithHeader = 5;  // demo stage of JTI-C2L-11, cases 5001-5020
constexpr int kCaseNumberField = 10;    // {ContainerNumber:000000} on the standard case label
constexpr int kDpi = 203;

// The way a plant administrator changes a grade's label: logged in as "sa", the print screen
// of the grade, "&BarTender", the case number moved in the designer and saved, then a case
// printed. The designer's window is the one the designer program shows (the same class,
// started the same way: the plant's data source and the grade); the designer program that
// "&BarTender" started runs beside it and is closed without saving.
class FromThePrintScreen : public DemoPlantScreenTest {
protected:
    void Arrange() override {
        Session& session = Session::instance();
        session.SystemAdministrator = true;
        session.BarTenderPath = DefaultBarTenderPath();
        session.LabelDataSource = db->Name();
        session.StationID =
            db->Scalar(QStringLiteral("SELECT StationID FROM station WHERE StationCode = 'PACK1'"))
                .toInt();
        m_pdfFolderEnv = std::make_unique<ScopedEnv>("QUILLON_PDF_DIR", m_pdfFolder.path());
        Printers::setTestPrinters({kPdfEntry}, kPdfEntry);
    }
    void TearDown() override {
        CloseLabelDesigner();
        DemoPlantScreenTest::TearDown();
        m_pdfFolderEnv.reset();
    }

    QVariant GradeValue(const char* column, int grade) const {
        return db->Scalar(
            QStringLiteral("SELECT %1 FROM grade WHERE GradeId = ?").arg(QLatin1String(column)),
            {grade});
    }

    QTemporaryDir m_folder;
    QTemporaryDir m_pdfFolder;
    std::unique_ptr<ScopedEnv> m_pdfFolderEnv;
};

// Which pixels differ between two pictures of one size: the box around them (empty: none).
QRect Differences(const QImage& a, const QImage& b) {
    QRect box;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                box |= QRect(x, y, 1, 1);
    return box;
}

// The box around the dark pixels of a picture within an area.
QRect Ink(const QImage& image, const QRect& area) {
    QRect box;
    for (int y = std::max(0, area.top()); y <= std::min(image.height() - 1, area.bottom()); ++y)
        for (int x = std::max(0, area.left()); x <= std::min(image.width() - 1, area.right()); ++x)
            if (qGray(image.pixel(x, y)) < 128)
                box |= QRect(x, y, 1, 1);
    return box;
}

QRectF OnPage(const QRectF& mm) {
    const double k = kDpi / 25.4;
    return {mm.x() * k, mm.y() * k, mm.width() * k, mm.height() * k};
}

TEST_P(FromThePrintScreen, TheCaseNumberMovedInTheDesignerPrintsMoved) {
    const QString file = m_folder.filePath(QStringLiteral("JTI Standard Case.btw"));
    WriteBytes(file, ReadBytes(ShippedFormat(QStringLiteral("StandardCase.btw"))));
    const int grade = db->Scalar(QStringLiteral("SELECT GradeId FROM prizedheaderstage WHERE "
                                                "PrizedHeaderStageId = 5"))
                          .toInt();
    db->Exec(QStringLiteral("UPDATE grade SET LabelFormatFile = ? WHERE GradeId = ?"),
             {file, grade});

    ScreenParms parms;
    parms.Text1 = QStringLiteral("RESTRICTED");
    parms.Id1 = kReleasedWithHeader;
    frmPrintParms& print = Open<frmPrintParms>(parms);
    Click("cmdBarTender");
    const qint64 started = LabelDesignerLauncher::instance().RunningProcessId();
    ASSERT_GT(started, 0);
    QTRY_VERIFY_WITH_TIMEOUT(HandlesTermination(started), 30000);
    const QStringList arguments = ProcessArguments(started);
    ASSERT_EQ(ReadDesignerArguments(arguments).formatFile, file);

    // In the designer: the case number picked on the label, 4 mm right and 2 mm down, saved.
    auto designer = std::make_unique<frmLabelDesigner>();
    designer->UseDataSource(
        ProcessEnvironmentValue(started, QStringLiteral("TOLVANE_DESIGNER_DATA_SOURCE")),
        ProcessEnvironmentValue(started, QStringLiteral("TOLVANE_DESIGNER_GRADE_ID")).toInt());
    designer->OpenFile(ReadDesignerArguments(arguments).formatFile);
    designer->resize(1300, 820);
    designer->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(designer.get()));
    auto* canvas = Find<LabelCanvas>(designer.get(), "cnvLabel");
    const LabelElement before = designer->Document().format()->elements[kCaseNumberField];
    QTest::mouseClick(canvas, Qt::LeftButton, Qt::NoModifier,
                      canvas->FieldBox(kCaseNumberField).center().toPoint());
    ASSERT_EQ(designer->SelectedField(), kCaseNumberField);
    for (int i = 0; i < 4; ++i)
        QTest::keyClick(canvas, Qt::Key_Right, Qt::ShiftModifier);
    for (int i = 0; i < 20; ++i)
        QTest::keyClick(canvas, Qt::Key_Down);
    Find<QAction>(designer.get(), "actSave")->trigger();
    designer->close();
    EXPECT_FALSE(designer->isVisible());
    EXPECT_TRUE(MessageBox::shown().isEmpty());

    // The designer "&BarTender" started is closed without saving: the saved move stays.
    const QByteArray saved = ReadBytes(file);
    EXPECT_EQ(LabelDesignerLauncher::instance().Close(), LabelDesignerLauncher::Closed::Quit);
    EXPECT_EQ(ReadBytes(file), saved);

    // A case printed from the print screen.
    ASSERT_TRUE(Activate(&print));
    const QString caseNumber = Find<QLineEdit>(&print, "txtStartCase")->text();
    Type("txtHowMany", QStringLiteral("1"));
    Click("cmdPrint");
    ASSERT_TRUE(MessageBox::shown().isEmpty()) << LastMessage().text.toStdString();
    const QStringList printed = PdfsIn(m_pdfFolder.path());
    ASSERT_EQ(printed.size(), 1);

    // The same case with the shipped format, as the job prints it.
    const QString shipped = ShippedFormat(QStringLiteral("StandardCase.btw"));
    const LabelJob job = MakeCaseLabelJob(
        shipped, QStringLiteral("1"), db->Name(), kPdfEntry,
        BuildCaseLabelQuery(grade, GradeValue("PrizedGradeCode", grade).toString(),
                            GradeValue("PrizedCompanyCode", grade).toString(),
                            GradeValue("GrowingYear", grade).toInt(), caseNumber, caseNumber));
    const ToolRun run = RunQuillon(BuildLabelJobOptions(job));
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    QStringList unmoved = PdfsIn(m_pdfFolder.path());
    unmoved.removeAll(printed.first());
    ASSERT_EQ(unmoved.size(), 1);

    const QImage moved = PdfPageImage(m_pdfFolder.filePath(printed.first()), kDpi);
    const QImage original = PdfPageImage(m_pdfFolder.filePath(unmoved.first()), kDpi);
    ASSERT_FALSE(moved.isNull());
    ASSERT_EQ(moved.size(), original.size());
    // Only the case number's place differs, where it was and where it is now, and there the
    // case number's ink lies 4 mm right and 2 mm down of where it was.
    const QRectF was(before.x, before.y, before.w, before.h);
    const QRectF now = was.translated(4, 2);
    const QRect changed = Differences(moved, original);
    ASSERT_FALSE(changed.isEmpty());
    EXPECT_TRUE(OnPage(was | now).adjusted(-1, -1, 1, 1).contains(QRectF(changed)))
        << changed.x() << "," << changed.y() << " " << changed.width() << "x" << changed.height();
    // Between the caption above, the rule below and the label's border to the right, which
    // all stay where they are.
    const QRect area = OnPage((was | now) & QRectF(0, 21.7, 99.2, 9.8)).toAlignedRect();
    const QRect ink = Ink(original, area);
    const QRect movedInk = Ink(moved, area);
    ASSERT_FALSE(ink.isEmpty());
    EXPECT_NEAR(movedInk.left() - ink.left(), 4 * kDpi / 25.4, 1.0);
    EXPECT_NEAR(movedInk.top() - ink.top(), 2 * kDpi / 25.4, 1.0);
    EXPECT_EQ(movedInk.size(), ink.size());
    // The label still reads: its barcode is the case's.
    const QList<QStringList> barcodes = DecodePdfBarcodes(m_pdfFolder.filePath(printed.first()));
    ASSERT_FALSE(barcodes.isEmpty());
    EXPECT_EQ(barcodes.first(), DecodePdfBarcodes(m_pdfFolder.filePath(unmoved.first())).first());
}

INSTANTIATE_ON_SQLITE(FromThePrintScreen);

}  // namespace
