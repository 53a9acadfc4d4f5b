#include "DesignerTestSupport.h"
#include "FileDialog.h"
#include "LabelCanvas.h"
#include "LabelData.h"
#include "LabelDesignerLauncher.h"
#include "LabelFormat.h"
#include "LabelJob.h"
#include "LabelQueries.h"
#include "LabelRenderer.h"
#include "LabelTestSupport.h"
#include "MessageBox.h"
#include "Platform.h"
#include "Printers.h"
#include "PrintingTestSupport.h"
#include "QuitOnTerminate.h"
#include "ScreenTest.h"
#include "TestLabelPrint.h"
#include "frmLabelDesigner.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStatusBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>

#include <signal.h>

#include <cstdlib>
#include <functional>
#include <memory>

namespace {

const QString kPdfEntry = QStringLiteral("PDF Folder");

enum DemoStage {
    kPrizingNow = 1,          // RBH-805-11, the RBH case format, cases 1-40
    kReleasedWithHeader = 5,  // JTI-C2L-11, the standard case format, cases 5001-5020
};

// The fields of the shipped standard case label, by their place in it.
enum StandardField { kBorder = 0, kCompanyName = 1, kCaseNumber = 10, kCaseBarcode = 17 };

// The designer over the demo plant: its label data source (a PostgreSQL service on that
// engine), the PDF folder entry as the one printer, a fixed date for the sample values.
class DesignerWindow : public DemoPlantScreenTest {
protected:
    void Arrange() override {
        Platform::setTestToday(QDate(2024, 5, 17));
        m_dataSource = std::make_unique<TestLabelDataSource>(*db, QStringLiteral("designer_test"));
        m_pdfFolderEnv = std::make_unique<ScopedEnv>("QUILLON_PDF_DIR", m_pdfFolder.path());
        Printers::setTestPrinters({kPdfEntry}, kPdfEntry);
    }
    void TearDown() override {
        DemoPlantScreenTest::TearDown();
        m_pdfFolderEnv.reset();
        m_dataSource.reset();
    }

    QString DataSource() const { return m_dataSource->Name(); }
    // A copy of a shipped format in the test's folder.
    QString Copy(const QString& shipped) const {
        const QString path = m_folder.filePath(shipped);
        WriteBytes(path, ReadBytes(ShippedFormat(shipped)));
        return path;
    }
    int GradeOfStage(int stageId) const {
        return db
            ->Scalar(QStringLiteral(
                         "SELECT GradeId FROM prizedheaderstage WHERE PrizedHeaderStageId = ?"),
                     {stageId})
            .toInt();
    }

    // The designer on a file, filled from a data source (none: sample values).
    static frmLabelDesigner& Designer(const QString& file, const QString& dataSource = QString(),
                                      int gradeId = 0) {
        frmLabelDesigner& designer = Open<frmLabelDesigner>(QSize(1300, 820));
        if (!dataSource.isEmpty())
            designer.UseDataSource(dataSource, gradeId);
        designer.OpenFile(file);
        return designer;
    }
    static LabelCanvas* Canvas() { return Find<LabelCanvas>("cnvLabel"); }
    static const LabelElement& Field(int index) {
        return Opened<frmLabelDesigner>()->Document().format()->elements[index];
    }
    static QString Fault() { return Find<QLabel>("lblFault")->text(); }
    static void Trigger(const char* action) { Find<QAction>(action)->trigger(); }
    // A click on the label, at a point in millimetres from its top left corner.
    static void ClickAt(QPointF mm) {
        const QPointF point = QPointF(Canvas()->LabelOrigin()) + mm * Canvas()->DotsPerMm();
        QTest::mouseClick(Canvas(), Qt::LeftButton, Qt::NoModifier, point.toPoint());
    }
    static void ClickField(int index) {
        QTest::mouseClick(Canvas(), Qt::LeftButton, Qt::NoModifier,
                          Canvas()->FieldBox(index).center().toPoint());
    }
    // A value typed into a spin box of a panel and confirmed with Enter.
    static void Enter(const char* spin, const QString& value) {
        auto* box = Find<QDoubleSpinBox>(spin);
        box->setFocus();
        box->selectAll();
        QTest::keyClicks(box, value);
        QTest::keyClick(box, Qt::Key_Return);
    }
    // The places of every field but one, to see that a change left them alone.
    static QList<QRectF> PlacesBut(int except) {
        QList<QRectF> places;
        const LabelFormat& format = *Opened<frmLabelDesigner>()->Document().format();
        for (int i = 0; i < format.elements.size(); ++i) {
            const LabelElement& e = format.elements[i];
            places << (i == except ? QRectF() : QRectF(e.x, e.y, e.w + e.x2, e.h + e.y2));
        }
        return places;
    }

    QTemporaryDir m_folder;
    QTemporaryDir m_pdfFolder;
    std::unique_ptr<TestLabelDataSource> m_dataSource;
    std::unique_ptr<ScopedEnv> m_pdfFolderEnv;
};

// The first row of a query on the test's own connection.
QVariantList Row(const TestDatabase& db, const QString& sql, const QVariantList& values = {}) {
    QSqlQuery query(db.Admin());
    query.prepare(sql);
    for (const QVariant& value : values)
        query.addBindValue(value);
    QVariantList row;
    if (query.exec() && query.next()) {
        for (int i = 0; i < query.record().count(); ++i)
            row << query.value(i);
    }
    return row;
}

// Two pictures pixel for pixel.
bool SamePixels(const QImage& a, const QImage& b) {
    if (a.isNull() || a.size() != b.size()) {
        return false;
    }
    const QImage x = a.convertToFormat(QImage::Format_ARGB32);
    const QImage y = b.convertToFormat(QImage::Format_ARGB32);
    for (int row = 0; row < x.height(); ++row) {
        if (std::memcmp(x.constScanLine(row), y.constScanLine(row),
                        static_cast<size_t>(x.bytesPerLine())) != 0) {
            return false;
        }
    }
    return true;
}

// --- What the designer shows -----------------------------------------------------------------

class DesignerShows : public DesignerWindow {};

// Each shipped format, opened over the plant's data, shows the first row of the rows that suit
// it exactly as the dispatcher paints that row of the job Tolvane gives it: the job's own query
// read by the dispatcher's data reader, filled and painted by the one renderer.
TEST_P(DesignerShows, EachShippedFormatAsTheDispatcherPaintsTheSameRow) {
    const int rbhGrade = GradeOfStage(kPrizingNow);
    const int jtiGrade = GradeOfStage(kReleasedWithHeader);
    const auto caseQuery = [this](int grade) {
        const QVariantList codes =
            Row(*db,
                QStringLiteral("SELECT PrizedGradeCode, PrizedCompanyCode, GrowingYear FROM "
                               "grade WHERE GradeId = ?"),
                {grade});
        const QString first =
            db->Scalar(QStringLiteral("SELECT MIN(ContainerNumber) FROM vprizedcaselabel WHERE "
                                      "GradeId = ?"),
                       {grade})
                .toString();
        return BuildCaseLabelQuery(grade, codes[0].toString(), codes[1].toString(),
                                   codes[2].toInt(), first, first);
    };
    // The stem list's first row: the lowest run, and its lowest stem or by-product grade.
    const QVariantList stem = Row(
        *db, QStringLiteral(
                 "SELECT ProductionRunId, GradeId FROM vprizinggrade WHERE Category IN ('STEM', "
                 "'BYPRODUCT') ORDER BY ProductionRunId, GradeId"));
    ASSERT_EQ(stem.size(), 2);
    const QString stemQuery = BuildStemGradeQuery(stem[0].toInt()) +
                              QStringLiteral(" AND GradeId = %1").arg(stem[1].toInt());
    const struct {
        const char* format;
        int grade;
        QString rows;
        QString query;
    } cases[] = {
        {"StandardCase.btw", jtiGrade, QStringLiteral("Cases Of Grade JTI-C2L-11"),
         caseQuery(jtiGrade)},
        {"RbhCase.btw", rbhGrade, QStringLiteral("Cases Of Grade RBH-805-11"), caseQuery(rbhGrade)},
        {"PrizingGrades.btw", 0, QStringLiteral("Stem And By-Product Grades"), stemQuery},
        {"SingleStemPrizingGrade.btw", 0, QStringLiteral("Stem And By-Product Grades"),
         BuildStemGradeQuery(stem[0].toInt(), stem[1].toInt())},
    };
    const QStringList shipped = ShippedFormats();
    ASSERT_EQ(shipped.size(), std::size(cases)) << "a shipped format without its case here";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        const QString file = Copy(QString::fromLatin1(c.format));
        Designer(file, DataSource(), c.grade);
        ASSERT_TRUE(Fault().isEmpty()) << Fault().toStdString();
        EXPECT_TRUE(Find<QComboBox>("cboRows")->currentText().startsWith(c.rows));
        EXPECT_EQ(Find<QSpinBox>("spnRow")->value(), 1);
        EXPECT_FALSE(Find<QLabel>("lblDataNote")->text().contains(QStringLiteral("stand in")));

        // The dispatcher's side: the job's query, its rows as it reads them, its renderer.
        QStringList columns;
        QList<QVariantList> rows;
        {
            LabelData data(ResolveDataSource(DataSource()));
            data.Run(
                c.query, QueryLimits(), [&](const QStringList& names) { columns = names; },
                [&](const QVariantList& row) { rows << row; });
        }
        ASSERT_EQ(rows.size(), 1);
        const LabelRenderer renderer(LoadLabelFormat(file), columns, {});
        const PreparedLabel label = renderer.Prepare(rows.first(), 1);
        QImage printed(Canvas()->LabelImage().size(), QImage::Format_ARGB32_Premultiplied);
        printed.fill(Qt::white);
        {
            QPainter painter(&printed);
            renderer.Paint(painter, label, Canvas()->DotsPerMm());
        }
        EXPECT_TRUE(SamePixels(Canvas()->LabelImage(), printed));
    }
}

// Without a data source, or for columns the rows lack, sample values fill the label, and the
// designer says which. A data source that cannot be read is told beside the rows.
TEST_P(DesignerShows, SampleValuesStandInForWhatTheRowsLack) {
    const QString file = Copy(QStringLiteral("SingleStemPrizingGrade.btw"));
    Designer(file);
    EXPECT_EQ(Find<QComboBox>("cboRows")->currentText(), "Sample Values");
    EXPECT_EQ(Find<QLabel>("lblDataNote")->text(), "Sample values.");
    EXPECT_TRUE(Fault().isEmpty());
    EXPECT_TRUE(Canvas()->HasLabel());

    // The grade's cases lack the stem label's run columns.
    auto& designer = Designer(file, DataSource(), GradeOfStage(kReleasedWithHeader));
    auto* rows = Find<QComboBox>("cboRows");
    rows->setCurrentIndex(0);
    emit rows->activated(0);
    EXPECT_TRUE(rows->currentText().startsWith("Cases Of Grade JTI-C2L-11 (20)"));
    EXPECT_EQ(Find<QLabel>("lblRowCount")->text(), "of 20");
    EXPECT_EQ(
        Find<QLabel>("lblDataNote")->text(),
        "Row 1 of 20 of Cases Of Grade JTI-C2L-11. Sample values stand in for {ShiftNumber}, "
        "{ProductionGradeCode}, {ProductionDate}, {PrizedUOM}, which these rows do not have.");
    EXPECT_TRUE(Fault().isEmpty());

    designer.UseDataSource(QStringLiteral("/nonexistent/plant.db"), 0);
    EXPECT_EQ(rows->currentText(), "Sample Values");
    EXPECT_TRUE(Find<QLabel>("lblDataNote")
                    ->text()
                    .startsWith("The data source could not be read: Database file "
                                "\"/nonexistent/plant.db\" does not exist."));
}

// --- Picking and moving ----------------------------------------------------------------------

class DesignerEditing : public DesignerWindow {};

// A click on the label picks the field there, in the list too; the list picks on the label.
TEST_P(DesignerEditing, AFieldIsPickedOnTheLabelOrInTheList) {
    Designer(Copy(QStringLiteral("StandardCase.btw")));
    auto* list = Find<QListWidget>("lstFields");
    const struct {
        QPointF mm;
        int field;
        const char* kind;
    } cases[] = {
        {{70, 25}, kCaseNumber, "Text"},     {{10, 6}, kCompanyName, "Text"},
        {{50, 55}, kCaseBarcode, "Barcode"}, {{40, 16.1}, 4, "Line"},
        {{2.3, 40}, kBorder, "Box"},         {{3.6, 60}, -1, "(no field picked)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        ClickAt(c.mm);
        EXPECT_EQ(Opened<frmLabelDesigner>()->SelectedField(), c.field);
        EXPECT_EQ(Canvas()->Selected(), c.field);
        EXPECT_EQ(list->currentRow(), c.field);
        EXPECT_EQ(Find<QLabel>("lblKind")->text(), c.kind);
        EXPECT_EQ(Find<QGroupBox>("fraField")->isEnabled(), c.field >= 0);
    }
    list->setCurrentRow(kCaseBarcode);
    EXPECT_EQ(Canvas()->Selected(), kCaseBarcode);
    EXPECT_EQ(Find<QLineEdit>("txtValue")->text(), "{CaseBarcode}");
}

// The arrow keys move the picked field by 0.1 mm, with Shift by 1 mm, and nothing else.
TEST_P(DesignerEditing, TheArrowKeysMoveOnlyThePickedField) {
    const QString file = Copy(QStringLiteral("StandardCase.btw"));
    Designer(file);
    ClickField(kCaseNumber);
    const double x = Field(kCaseNumber).x;
    const double y = Field(kCaseNumber).y;
    const QList<QRectF> others = PlacesBut(kCaseNumber);
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int presses;
        double dx, dy;
    } cases[] = {
        {Qt::Key_Right, Qt::NoModifier, 3, 0.3, 0},
        {Qt::Key_Down, Qt::NoModifier, 1, 0.3, 0.1},
        {Qt::Key_Left, Qt::ShiftModifier, 2, -1.7, 0.1},
        {Qt::Key_Up, Qt::ShiftModifier, 1, -1.7, -0.9},
        {Qt::Key_Right, Qt::NoModifier, 17, 0, -0.9},
    };
    for (const auto& c : cases) {
        for (int i = 0; i < c.presses; ++i)
            QTest::keyClick(Canvas(), c.key, c.modifiers);
        EXPECT_DOUBLE_EQ(Field(kCaseNumber).x, x + c.dx);
        EXPECT_DOUBLE_EQ(Field(kCaseNumber).y, y + c.dy);
        EXPECT_EQ(PlacesBut(kCaseNumber), others);
        EXPECT_EQ(Find<QDoubleSpinBox>("spnX")->value(), Field(kCaseNumber).x);
    }
    // Saved, the file differs from the shipped one in that field's line alone.
    Trigger("actSave");
    const QStringList saved = QString::fromUtf8(ReadBytes(file)).split(u'\n');
    const QStringList shipped =
        QString::fromUtf8(ReadBytes(ShippedFormat(QStringLiteral("StandardCase.btw"))))
            .split(u'\n');
    ASSERT_EQ(saved.size(), shipped.size());
    for (int i = 0; i < saved.size(); ++i)
        EXPECT_EQ(saved[i] == shipped[i], i + 1 != Field(kCaseNumber).lineNumber) << i + 1;
    EXPECT_TRUE(saved[Field(kCaseNumber).lineNumber - 1].contains(
        QStringLiteral("x=%1 y=%2 ").arg(x).arg(y - 0.9)));
}

// A field moved past the label's edge is outlined in red and named in the status line; moved
// back onto the label, the outline and the words go.
TEST_P(DesignerEditing, AFieldPastTheLabelsEdgeIsOutlinedInRedAndNamed) {
    auto& designer = Designer(Copy(QStringLiteral("StandardCase.btw")));
    EXPECT_TRUE(Canvas()->FieldsPastTheEdge().isEmpty());
    ClickField(kCaseNumber);
    const auto moveRight = [](int millimetres) {
        for (int i = 0; i < std::abs(millimetres); ++i)
            QTest::keyClick(Canvas(), millimetres > 0 ? Qt::Key_Right : Qt::Key_Left,
                            Qt::ShiftModifier);
    };
    moveRight(6);  // its box, 31 mm wide from x=66, now ends at 103 mm on a 101.6 mm label
    EXPECT_EQ(Canvas()->FieldsPastTheEdge(), QList<int>{kCaseNumber});
    const QString status = designer.statusBar()->currentMessage();
    EXPECT_TRUE(status.contains(QStringLiteral("past the label's edge"), Qt::CaseInsensitive))
        << status.toStdString();
    EXPECT_TRUE(status.contains(QStringLiteral("{ContainerNumber:000000}")))
        << status.toStdString();
    const QImage outlined = Canvas()->grab().toImage();
    const QPoint corner = Canvas()->FieldBox(kCaseNumber).topLeft().toPoint() - QPoint(1, 1);
    EXPECT_EQ(QColor(outlined.pixel(corner)), QColor(220, 30, 30));
    moveRight(-6);
    EXPECT_TRUE(Canvas()->FieldsPastTheEdge().isEmpty());
    EXPECT_TRUE(designer.statusBar()->currentMessage().isEmpty());
}

// Dragged with the mouse, the field follows the pointer in steps of 0.1 mm; the other fields
// stay, and one undo puts the whole drag back.
TEST_P(DesignerEditing, ADragMovesThePickedFieldByThePointersMillimetres) {
    auto& designer = Designer(Copy(QStringLiteral("StandardCase.btw")));
    designer.SetZoomPercent(100);  // 4 pixels a millimetre
    const double x = Field(kCaseNumber).x;
    const double y = Field(kCaseNumber).y;
    const QList<QRectF> others = PlacesBut(kCaseNumber);
    const QPoint start = Canvas()->FieldBox(kCaseNumber).center().toPoint();
    QTest::mousePress(Canvas(), Qt::LeftButton, Qt::NoModifier, start);
    for (const QPoint step : {QPoint(5, 1), QPoint(21, -3), QPoint(41, -9), QPoint(-30, -39)}) {
        QMouseEvent move(QEvent::MouseMove, start + step, Canvas()->mapToGlobal(start + step),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(Canvas(), &move);
    }
    QTest::mouseRelease(Canvas(), Qt::LeftButton, Qt::NoModifier, start + QPoint(-30, -39));

    EXPECT_DOUBLE_EQ(Field(kCaseNumber).x, x - 7.5);
    EXPECT_DOUBLE_EQ(Field(kCaseNumber).y, y - 9.8);
    EXPECT_EQ(PlacesBut(kCaseNumber), others);
    Trigger("actUndo");
    EXPECT_DOUBLE_EQ(Field(kCaseNumber).x, x);
    EXPECT_DOUBLE_EQ(Field(kCaseNumber).y, y);
    EXPECT_FALSE(designer.Document().IsModified());
    Trigger("actRedo");
    EXPECT_DOUBLE_EQ(Field(kCaseNumber).x, x - 7.5);
}

// The field panel changes the picked field: its value with placeholders, font, size, style,
// alignment, place and size; a value that is no field text is shown as a fault and waits.
TEST_P(DesignerEditing, ThePanelChangesThePickedField) {
    const QString file = Copy(QStringLiteral("StandardCase.btw"));
    auto& designer = Designer(file);
    ClickField(kCompanyName);
    const int line = Field(kCompanyName).lineNumber;

    auto* value = Find<QLineEdit>("txtValue");
    value->setFocus();
    value->selectAll();
    QTest::keyClicks(value, QStringLiteral("For {CompanyName"));
    // The field keeps the last value typed that was a field text.
    EXPECT_TRUE(Fault().contains(QStringLiteral("line %1").arg(line))) << Fault().toStdString();
    EXPECT_EQ(TemplateText(Field(kCompanyName).value), "For ");
    QTest::keyClicks(value, QStringLiteral("} ({CropYear:0000})"));
    EXPECT_TRUE(Fault().isEmpty()) << Fault().toStdString();

    Enter("spnSize", QStringLiteral("14"));
    Enter("spnW", QStringLiteral("80"));
    Enter("spnY", QStringLiteral("3.5"));
    QTest::mouseClick(Find<QCheckBox>("chkItalic"), Qt::LeftButton);
    auto* align = Find<QComboBox>("cboAlign");
    align->setFocus();
    QTest::keyClick(align, Qt::Key_Down);  // Center
    EXPECT_EQ(Find<QListWidget>("lstFields")->item(kCompanyName)->text(),
              "Text  For {CompanyName} ({CropYear:0000})");

    Trigger("actSave");
    const LabelElement saved = LoadLabelFormat(file).elements[kCompanyName];
    EXPECT_EQ(TemplateText(saved.value), "For {CompanyName} ({CropYear:0000})");
    EXPECT_EQ(saved.size, 14);
    EXPECT_EQ(saved.w, 80);
    EXPECT_EQ(saved.y, 3.5);
    EXPECT_TRUE(saved.italic);
    EXPECT_TRUE(saved.bold);
    EXPECT_EQ(saved.align, Qt::AlignHCenter);
    EXPECT_EQ(saved.lineNumber, line);
    EXPECT_FALSE(designer.Document().IsModified());
    // One typed value is one step: undo takes the whole of it back, after the other changes.
    for (int i = 0; i < 6; ++i)
        Trigger("actUndo");
    EXPECT_EQ(TemplateText(Field(kCompanyName).value), "{CompanyName}");
}

// Fields are added and removed; the label gets another size.
TEST_P(DesignerEditing, FieldsAreAddedAndRemovedAndTheLabelResized) {
    const QString file = Copy(QStringLiteral("StandardCase.btw"));
    auto& designer = Designer(file);
    const int count = Find<QListWidget>("lstFields")->count();
    for (const char* action : {"actAddText", "actAddBarcode", "actAddLine", "actAddBox"})
        Trigger(action);
    EXPECT_EQ(Find<QListWidget>("lstFields")->count(), count + 4);
    EXPECT_EQ(designer.SelectedField(), count + 3);
    EXPECT_EQ(Find<QLabel>("lblKind")->text(), "Box");

    ClickField(kCaseBarcode);
    QTest::keyClick(Canvas(), Qt::Key_Delete);
    EXPECT_EQ(Find<QListWidget>("lstFields")->count(), count + 3);
    EXPECT_EQ(designer.SelectedField(), -1);
    Enter("spnLabelWidth", QStringLiteral("100"));
    Enter("spnLabelHeight", QStringLiteral("150"));
    EXPECT_EQ(Canvas()->LabelImage().size(),
              QSize(qRound(100 * Canvas()->DotsPerMm()), qRound(150 * Canvas()->DotsPerMm())));

    Trigger("actSave");
    const LabelFormat saved = LoadLabelFormat(file);
    EXPECT_EQ(saved.widthMm, 100);
    EXPECT_EQ(saved.heightMm, 150);
    ASSERT_EQ(saved.elements.size(), count + 3);
    for (const LabelElement& element : saved.elements)
        EXPECT_NE(TemplateText(element.value), "{CaseBarcode}");
    EXPECT_EQ(saved.elements.last().kind, LabelElement::Kind::Box);
}

// --- Faults ----------------------------------------------------------------------------------

class DesignerFaults : public DesignerWindow {};

// A line broken in the format text is shown at its line; the label keeps its last good picture,
// nothing else can be changed and the file cannot be saved until the line is mended.
TEST_P(DesignerFaults, ABrokenLineIsShownAtItsLineAndTheLastPictureStays) {
    const QString file = Copy(QStringLiteral("StandardCase.btw"));
    auto& designer = Designer(file);
    const QImage picture = Canvas()->LabelImage();
    const int line = Field(kCaseNumber).lineNumber;

    Find<QTabWidget>("tabView")->setCurrentIndex(1);
    auto* text = Find<QPlainTextEdit>("txtSource");
    QTextCursor cursor(text->document()->findBlockByNumber(line - 1));
    cursor.movePosition(QTextCursor::EndOfBlock);
    text->setTextCursor(cursor);
    text->setFocus();
    QTest::keyClicks(text, QStringLiteral(" colour=red"));

    EXPECT_TRUE(Fault().contains(QStringLiteral("line %1: unknown setting \"colour\"").arg(line)))
        << Fault().toStdString();
    ASSERT_EQ(text->extraSelections().size(), 1);
    EXPECT_EQ(text->extraSelections().first().cursor.blockNumber(), line - 1);
    EXPECT_TRUE(SamePixels(Canvas()->LabelImage(), picture));
    EXPECT_FALSE(Find<QListWidget>("lstFields")->isEnabled());
    EXPECT_FALSE(Find<QGroupBox>("fraField")->isEnabled());
    EXPECT_FALSE(Find<QAction>("actAddText")->isEnabled());
    Trigger("actSave");
    EXPECT_EQ(LastMessage().text, QStringLiteral("The Format Text Has A Fault At Line %1 And "
                                                 "Cannot Be Saved Until It Is Mended!")
                                      .arg(line));
    EXPECT_EQ(ReadBytes(file), ReadBytes(ShippedFormat(QStringLiteral("StandardCase.btw"))));

    for (int i = 0; i < 11; ++i)
        QTest::keyClick(text, Qt::Key_Backspace);
    EXPECT_TRUE(Fault().isEmpty()) << Fault().toStdString();
    EXPECT_TRUE(Find<QGroupBox>("fraLabel")->isEnabled());
    EXPECT_FALSE(designer.Document().IsModified());
    EXPECT_TRUE(SamePixels(Canvas()->LabelImage(), picture));
}

// A value the chosen row cannot show (a number pattern on a name) is a fault of that field's
// line; the picture stays until the field is put right.
TEST_P(DesignerFaults, ARowTheFormatCannotShowKeepsTheLastPicture) {
    Designer(Copy(QStringLiteral("StandardCase.btw")), DataSource(),
             GradeOfStage(kReleasedWithHeader));
    const QImage picture = Canvas()->LabelImage();
    ClickField(kCompanyName);
    auto* value = Find<QLineEdit>("txtValue");
    value->setFocus();
    value->selectAll();
    QTest::keyClicks(value, QStringLiteral("{CompanyName:0.00}"));
    EXPECT_TRUE(Fault().contains(QStringLiteral("line %1").arg(Field(kCompanyName).lineNumber)))
        << Fault().toStdString();
    EXPECT_TRUE(Fault().contains(QStringLiteral("does not suit the pattern")));
    EXPECT_TRUE(SamePixels(Canvas()->LabelImage(), picture));
    EXPECT_FALSE(Find<QPushButton>("cmdPrintTest")->isEnabled());
    Trigger("actUndo");
    EXPECT_TRUE(Fault().isEmpty());
    EXPECT_TRUE(Find<QPushButton>("cmdPrintTest")->isEnabled());
}

// A file with a fault opens on its text with the fault shown; one that is no label text at all
// is told, and the designer keeps what it had.
TEST_P(DesignerFaults, AFaultyFileOpensOnItsFault) {
    const QString broken = m_folder.filePath(QStringLiteral("broken.btw"));
    WriteBytes(broken, "tolvane-label version=1\nlabel width=50 height=30\n\ntext x=1 value=a\n");
    auto& designer = Designer(broken);
    EXPECT_EQ(Find<QTabWidget>("tabView")->currentIndex(), 1);
    EXPECT_TRUE(Fault().contains(QStringLiteral("line 4: \"y\" is missing")))
        << Fault().toStdString();
    EXPECT_FALSE(Canvas()->HasLabel());
    EXPECT_TRUE(MessageBox::shown().isEmpty());

    const QString binary = m_folder.filePath(QStringLiteral("binary.btw"));
    WriteBytes(binary, QByteArray("\x00\x01\x02", 3));
    designer.OpenFile(binary);
    EXPECT_TRUE(LastMessage().text.startsWith("The Label Format Could Not Be Opened!\n\n"));
    EXPECT_EQ(designer.Document().path(), broken);
}

// --- Closing and saving ----------------------------------------------------------------------

class DesignerClosing : public DesignerWindow {};

// Closing with unsaved changes asks: Yes saves and closes, No closes without saving, Cancel
// stays. Without changes nothing is asked.
TEST_P(DesignerClosing, UnsavedChangesAreAskedAboutOnClose) {
    const QByteArray shipped = ReadBytes(ShippedFormat(QStringLiteral("StandardCase.btw")));
    const struct {
        MsgAnswer answer;
        bool closed;
        bool saved;
    } cases[] = {
        {MsgAnswer::Yes, true, true},
        {MsgAnswer::No, true, false},
        {MsgAnswer::Cancel, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.answer));
        const QString file = Copy(QStringLiteral("StandardCase.btw"));
        auto& designer = Designer(file);
        ClickField(kCaseNumber);
        QTest::keyClick(Canvas(), Qt::Key_Right, Qt::ShiftModifier);
        EXPECT_TRUE(designer.isWindowModified());
        MessageBox::clearShown();
        AnswerNext(c.answer);
        designer.close();

        const ShownMessage asked = LastMessage();
        EXPECT_EQ(asked.text, "Save The Changes To StandardCase.btw?");
        EXPECT_EQ(asked.buttons, MsgButtons::YesNoCancel);
        EXPECT_EQ(asked.icon, MsgIcon::Question);
        EXPECT_EQ(designer.isVisible(), !c.closed);
        EXPECT_EQ(ReadBytes(file) != shipped, c.saved);
    }
    auto& unchanged = Designer(Copy(QStringLiteral("StandardCase.btw")));
    MessageBox::clearShown();
    unchanged.close();
    EXPECT_FALSE(unchanged.isVisible());
    EXPECT_TRUE(MessageBox::shown().isEmpty());
}

// Asked to quit from outside (SIGTERM, as Tolvane asks the designer it started), the designer
// closes at once: no question, nothing saved.
TEST_P(DesignerClosing, AskedToQuitItClosesWithoutAskingOrSaving) {
    const QString file = Copy(QStringLiteral("StandardCase.btw"));
    const QByteArray bytes = ReadBytes(file);
    auto& designer = Designer(file);
    const QuitOnTerminate quit([&designer] { designer.CloseWithoutSaving(); });
    ClickField(kCaseNumber);
    QTest::keyClick(Canvas(), Qt::Key_Down, Qt::ShiftModifier);
    ASSERT_TRUE(designer.Document().IsModified());

    ASSERT_EQ(::raise(SIGTERM), 0);
    QTRY_VERIFY(!designer.isVisible());
    EXPECT_TRUE(MessageBox::shown().isEmpty());
    EXPECT_EQ(ReadBytes(file), bytes);
}

// A format file that does not exist yet opens as a new label and is saved there; "Save As"
// writes another file and goes on with it.
TEST_P(DesignerClosing, ANewLabelIsSavedWhereItWasNamedAndSaveAsMovesOn) {
    const QString file = m_folder.filePath(QStringLiteral("Grade A1.btw"));
    auto& designer = Designer(file);
    EXPECT_TRUE(designer.windowTitle().startsWith(QStringLiteral("Grade A1.btw")));
    Trigger("actAddText");
    Trigger("actSave");
    EXPECT_EQ(LoadLabelFormat(file).elements.size(), 1);

    FileDialog::setNextFileName(m_folder.filePath(QStringLiteral("Grade A2")));
    Trigger("actAddBox");
    Trigger("actSaveAs");
    EXPECT_EQ(designer.Document().path(), m_folder.filePath(QStringLiteral("Grade A2.btw")));
    EXPECT_EQ(LoadLabelFormat(designer.Document().path()).elements.size(), 2);
    EXPECT_EQ(LoadLabelFormat(file).elements.size(), 1);
    EXPECT_TRUE(designer.windowTitle().startsWith(QStringLiteral("Grade A2.btw")));
}

// A format that cannot be written is told, and nothing is lost: the label keeps its changes
// and its file, and a close whose save failed leaves the window open.
TEST_P(DesignerClosing, AFormatThatCannotBeSavedIsToldAndKept) {
    const QString file = Copy(QStringLiteral("StandardCase.btw"));
    auto& designer = Designer(file);
    Trigger("actAddBox");
    FileDialog::setNextFileName(m_folder.filePath(QStringLiteral("no such folder/A.btw")));
    Trigger("actSaveAs");
    EXPECT_TRUE(LastMessage().text.startsWith("The Label Format Could Not Be Saved!\n\n"))
        << LastMessage().text.toStdString();
    EXPECT_EQ(LastMessage().title, "Label Designer");
    EXPECT_EQ(LastMessage().icon, MsgIcon::Exclamation);
    EXPECT_EQ(designer.Document().path(), file);
    EXPECT_TRUE(designer.Document().IsModified());

    ASSERT_TRUE(QFile::remove(file));
    ASSERT_TRUE(QDir().mkdir(file));  // a folder where the file was
    MessageBox::clearShown();
    AnswerNext(MsgAnswer::Yes);
    designer.close();
    ASSERT_EQ(MessageBox::shown().size(), 2);
    EXPECT_TRUE(LastMessage().text.startsWith("The Label Format Could Not Be Saved!\n\n"))
        << LastMessage().text.toStdString();
    EXPECT_TRUE(designer.isVisible());
    EXPECT_TRUE(designer.Document().IsModified());
}

// --- Test labels -----------------------------------------------------------------------------

class DesignerTestLabel : public DesignerWindow {};

// "Print Test Label" sends the label shown through the real dispatcher: for a row of the
// grade's cases it is, pixel for pixel, the label the case label job prints for that case;
// with sample values, a label whose barcode reads as the sample case's.
TEST_P(DesignerTestLabel, ATestLabelIsTheLabelTheJobPrints) {
    const int grade = GradeOfStage(kReleasedWithHeader);
    const QString file = Copy(QStringLiteral("StandardCase.btw"));
    Designer(file, DataSource(), grade);
    Find<QSpinBox>("spnRow")->setValue(3);  // case 5003
    Click("cmdPrintTest");
    ASSERT_TRUE(MessageBox::shown().isEmpty()) << LastMessage().text.toStdString();
    const QStringList first = PdfsIn(m_pdfFolder.path());
    ASSERT_EQ(first.size(), 1);
    EXPECT_TRUE(first.first().endsWith(QStringLiteral("-StandardCase.pdf")));
    EXPECT_EQ(PdfPageCount(m_pdfFolder.filePath(first.first())), 1);

    const QVariantList codes = Row(
        *db,
        QStringLiteral("SELECT PrizedGradeCode, PrizedCompanyCode, GrowingYear FROM grade WHERE "
                       "GradeId = ?"),
        {grade});
    const LabelJob job = MakeCaseLabelJob(
        file, QStringLiteral("1"), DataSource(), kPdfEntry,
        BuildCaseLabelQuery(grade, codes[0].toString(), codes[1].toString(), codes[2].toInt(),
                            QStringLiteral("5003"), QStringLiteral("5003")));
    const ToolRun run = RunQuillon(BuildLabelJobOptions(job));
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    QStringList second = PdfsIn(m_pdfFolder.path());
    second.removeAll(first.first());
    ASSERT_EQ(second.size(), 1);
    const QImage test = PdfPageImage(m_pdfFolder.filePath(first.first()), 203);
    const QImage job5003 = PdfPageImage(m_pdfFolder.filePath(second.first()), 203);
    ASSERT_FALSE(test.isNull());
    EXPECT_TRUE(SamePixels(test, job5003));

    // Sample values.
    auto* rows = Find<QComboBox>("cboRows");
    rows->setCurrentIndex(rows->count() - 1);
    emit rows->activated(rows->count() - 1);
    Click("cmdPrintTest");
    ASSERT_TRUE(MessageBox::shown().isEmpty()) << LastMessage().text.toStdString();
    const QStringList all = PdfsIn(m_pdfFolder.path());
    ASSERT_EQ(all.size(), 3);
    QString sample;
    for (const QString& pdf : all)
        if (pdf != first.first() && pdf != second.first())
            sample = m_pdfFolder.filePath(pdf);
    EXPECT_EQ(DecodePdfBarcodes(sample),
              QList<QStringList>{{QStringLiteral("HARVEST      B1F24000123009040")}});
}

// A test label that does not print is told with the dispatcher's reason.
TEST_P(DesignerTestLabel, ATestLabelThatDoesNotPrintIsTold) {
    const ScopedEnv noPdfFolder("QUILLON_PDF_DIR", QString());
    Printers::setTestPrinters({QStringLiteral("NoSuchQueue")}, QStringLiteral("NoSuchQueue"));
    const ScopedEnv noCups("CUPS_SERVER", QStringLiteral("/nonexistent/cups.sock"));
    Designer(Copy(QStringLiteral("StandardCase.btw")));
    Click("cmdPrintTest");
    EXPECT_TRUE(LastMessage().text.startsWith("The Test Label Did Not Print!\n\nQuillon: "))
        << LastMessage().text.toStdString();
    EXPECT_TRUE(PdfsIn(m_pdfFolder.path()).isEmpty());
}

// A test label goes into the job log of the designer's data source, with the station and
// login that started the designer; without a data source there is no log to write.
TEST_P(DesignerTestLabel, ATestLabelIsRecordedInTheDataSourcesJobLog) {
    const ScopedEnv station(kDesignerStationVariable, QStringLiteral("PACK2"));
    const ScopedEnv login(kDesignerLoginVariable, QStringLiteral("manager"));
    const int grade = GradeOfStage(kReleasedWithHeader);
    Designer(Copy(QStringLiteral("StandardCase.btw")), DataSource(), grade);
    Click("cmdPrintTest");
    ASSERT_TRUE(MessageBox::shown().isEmpty()) << LastMessage().text.toStdString();

    EXPECT_EQ(
        db->Strings(
            QStringLiteral(
                "SELECT JobKind || ' ' || (CASE WHEN GradeId = ? THEN 'grade' ELSE 'other' END) "
                "|| ' ' || Labels || ' ' || Result || ' on ' || PrinterName || ' at ' || "
                "StationCode || ' by ' || LoginName || ' ' || FormatFile FROM labeljoblog"),
            {grade}),
        QStringList{"TESTLABEL grade 1 PRINTED on PDF Folder at PACK2 by manager "
                    "StandardCase.btw"});
    EXPECT_EQ(RecordTestLabel(QString(), grade, QStringLiteral("StandardCase.btw"), kPdfEntry,
                              LabelJobResult{true, QString()}),
              "no data source");
}

INSTANTIATE_ON_BOTH_ENGINES(DesignerShows);
INSTANTIATE_ON_SQLITE(DesignerEditing);
INSTANTIATE_ON_SQLITE(DesignerFaults);
INSTANTIATE_ON_SQLITE(DesignerClosing);
INSTANTIATE_ON_BOTH_ENGINES(DesignerTestLabel);

}  // namespace
