/*
 * The main window of a label designer: it edits one label format held in m_document (its text,
 * undo and redo, and any fault in the text), draws it on a canvas filled with a row from a data
 * source or with sample values, and prints a test label from it. User actions reach the document
 * through guarded handlers, and most edits go through Change, which keeps whatever the edit threw
 * as m_editFault and then redraws everything through ShowAll. ShowAll refreshes the title, field
 * list, field panel, label panel, source text, fault lines and command states from the document.
 * m_filling is set while these widgets are filled, so their change signals do not feed back into
 * edits. ReadRows fills m_rowSets, RowSetChosen picks the rows, Render turns the chosen row into
 * m_shownRow, and PrintTest hands that row to PrintTestLabel.
 */
#include "frmLabelDesigner.h"

#include "ui_frmLabelDesigner.h"

#include "EventGuard.h"
#include "FileDialog.h"
#include "LabelError.h"
#include "LabelRenderer.h"
#include "MessageBox.h"
#include "Printers.h"
#include "TestLabelPrint.h"
#include "TolvaneError.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QFontDatabase>
#include <QStatusBar>
#include <QTextBlock>

#include <algorithm>

namespace {

const QString kTitle = QStringLiteral("Label Designer");
const QString kFormatFilter = QStringLiteral("Label Formats (*.btw)");
const QString kLabelFontEntry = QStringLiteral("(label font)");
// At 100 % the canvas draws 4 dots per millimetre, and SetZoomPercent scales this linearly, so 150
// % gives 6 dots per millimetre.
constexpr double kDotsPerMmAt100 = 4;
// The zoom steps, in order. Zoom walks this list by index, and SetZoomPercent ignores any percent
// that is not in it, so kDefaultZoomPercent must be one of these values.
const QList<int> kZoomPercents = {50, 75, 100, 150, 200, 300, 400};
constexpr int kDefaultZoomPercent = 150;

QString Mm(double value) {
    return QString::number(value, 'f', QLocale::FloatingPointShortest);
}

// The designer's one catch, as the event guard is the screens': runs a step and gives back
// what it threw, if anything (a format that cannot be read, written, drawn or changed, at
// its line; rows that cannot be read; a test label that did not print). The caller shows
// it as that step's failure: a box, the fault at its line, a note under the label.
std::optional<FormatFault> FaultOf(const std::function<void()>& step) {
    // Only LabelError and TolvaneError are turned into faults; anything else thrown passes on to
    // the caller.
    try {
        step();
        return std::nullopt;
    } catch (const LabelError& error) {
        // A LabelError keeps its line, so ShowFault can mark that line in the format text.
        return FormatFault{error.line(), error.message()};
    } catch (const TolvaneError& error) {
        return FormatFault{0, error.message()};
    }
}

// An action on a file or a printer: when it fails, one box says what did not happen and
// why, and the caller leaves things as they were.
bool Succeeded(QWidget* parent, const QString& failure, const std::function<void()>& action) {
    const std::optional<FormatFault> fault = FaultOf(action);
    if (fault) {
        MessageBox::Show(failure + QStringLiteral("\n\n") + fault->message, MsgButtons::Ok,
                         MsgIcon::Exclamation, kTitle, parent);
    }
    // True when the action threw nothing that FaultOf catches.
    return !fault;
}

}  // namespace

// The text of a field in the field list: what it is and what it shows or where it lies.
QString FieldListText(const LabelElement& element) {
    // Text and barcode fields show their template text. Lines and boxes show their placement in
    // millimetres, so a line from (5, 10) to (50, 10) reads "Line  5, 10 to 50, 10".
    switch (element.kind) {
        case LabelElement::Kind::Text:
            return QStringLiteral("Text  ") + TemplateText(element.value);
        case LabelElement::Kind::Barcode:
            return QStringLiteral("Barcode  ") + TemplateText(element.value);
        case LabelElement::Kind::Line:
            return QStringLiteral("Line  %1, %2 to %3, %4")
                .arg(Mm(element.x), Mm(element.y), Mm(element.x2), Mm(element.y2));
        case LabelElement::Kind::Box:
            return QStringLiteral("Box  %1, %2  %3 x %4")
                .arg(Mm(element.x), Mm(element.y), Mm(element.w), Mm(element.h));
    }
    // Reached only for a kind outside the four cases above, which gives an empty entry.
    return {};
}

frmLabelDesigner::frmLabelDesigner(QWidget* parent)
    : QMainWindow(parent), ui(std::make_unique<Ui::frmLabelDesigner>()) {
    ui->setupUi(this);
    // Only the middle pane of the splitter grows when the window is resized; the side panes keep
    // their width.
    ui->splMain->setStretchFactor(0, 0);
    ui->splMain->setStretchFactor(1, 1);
    ui->splMain->setStretchFactor(2, 0);
    ui->splMain->setSizes({220, 700, 340});
    // Fault text is drawn in dark red.
    QPalette faultColours = ui->lblFault->palette();
    faultColours.setColor(QPalette::WindowText, QColor(170, 0, 0));
    ui->lblFault->setPalette(faultColours);
    // The fault label takes no more height than its text needs; the first item of the central
    // layout gets the spare height.
    ui->lblFault->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    ui->layCentral->setStretch(0, 1);

    // The zoom box is built here rather than in the form. Each entry carries its percent as data,
    // which the activated handler reads back.
    m_zoom = new QComboBox(ui->tlbMain);
    m_zoom->setObjectName(QStringLiteral("cboZoom"));
    for (const int percent : kZoomPercents) {
        m_zoom->addItem(QStringLiteral("%1 %").arg(percent), percent);
    }
    ui->tlbMain->addSeparator();
    ui->tlbMain->addWidget(m_zoom);

    // Choices are filled before the handlers are connected, and the zoom is set after the box
    // exists. The first read of rows and the first full redraw run guarded like any handler.
    FillChoices();
    ConnectHandlers();
    SetZoomPercent(kDefaultZoomPercent);
    Guarded(this, [this] {
        ReadRows();
        ShowAll();
    });
}

frmLabelDesigner::~frmLabelDesigner() = default;

void frmLabelDesigner::FillChoices() {
    const QStringList families = QFontDatabase::families();
    // Entry 0 stands for the label's own font. The family handler maps index 0 to an empty family,
    // and ShowFieldPanel maps an empty family back to index 0.
    ui->cboFamily->addItem(kLabelFontEntry);
    ui->cboFamily->addItems(families);
    ui->cboLabelFamily->addItems(families);
    // The alignment is stored as int data, which ShowFieldPanel finds again with findData.
    ui->cboAlign->addItem(QStringLiteral("Left"), static_cast<int>(Qt::AlignLeft));
    ui->cboAlign->addItem(QStringLiteral("Center"), static_cast<int>(Qt::AlignHCenter));
    ui->cboAlign->addItem(QStringLiteral("Right"), static_cast<int>(Qt::AlignRight));
    ui->cboBarcodeKind->addItem(QStringLiteral("Code 128"));
    Printers::FillList(ui->cboPrinter);
}

void frmLabelDesigner::ConnectHandlers() {
    ConnectGuarded(ui->actNew, &QAction::triggered, this, &frmLabelDesigner::NewLabel);
    ConnectGuarded(ui->actOpen, &QAction::triggered, this, &frmLabelDesigner::OpenLabel);
    ConnectGuarded(ui->actSave, &QAction::triggered, this, [this] { SaveDocument(); });
    ConnectGuarded(ui->actSaveAs, &QAction::triggered, this, [this] { SaveDocumentAs(); });
    ConnectGuarded(ui->actPrintTest, &QAction::triggered, this, &frmLabelDesigner::PrintTest);
    ConnectGuarded(ui->cmdPrintTest, &QPushButton::clicked, this, &frmLabelDesigner::PrintTest);
    ConnectGuarded(ui->actClose, &QAction::triggered, this, [this] { close(); });
    // Undo and Redo drop m_editFault, because that fault belonged to the state they leave.
    ConnectGuarded(ui->actUndo, &QAction::triggered, this, [this] {
        m_document.Undo();
        m_editFault.reset();
        ShowAll();
    });
    ConnectGuarded(ui->actRedo, &QAction::triggered, this, [this] {
        m_document.Redo();
        m_editFault.reset();
        ShowAll();
    });
    ConnectGuarded(ui->actAddText, &QAction::triggered, this,
                   [this] { AddField(LabelElement::Kind::Text); });
    ConnectGuarded(ui->actAddBarcode, &QAction::triggered, this,
                   [this] { AddField(LabelElement::Kind::Barcode); });
    ConnectGuarded(ui->actAddLine, &QAction::triggered, this,
                   [this] { AddField(LabelElement::Kind::Line); });
    ConnectGuarded(ui->actAddBox, &QAction::triggered, this,
                   [this] { AddField(LabelElement::Kind::Box); });
    ConnectGuarded(ui->actRemove, &QAction::triggered, this, [this] { RemoveField(m_selected); });
    ConnectGuarded(ui->actZoomIn, &QAction::triggered, this, [this] { Zoom(1); });
    ConnectGuarded(ui->actZoomOut, &QAction::triggered, this, [this] { Zoom(-1); });
    ConnectGuarded(m_zoom, &QComboBox::activated, this,
                   [this] { SetZoomPercent(m_zoom->currentData().toInt()); });

    // The label and the field list.
    connect(ui->cnvLabel, &LabelCanvas::FieldPicked, this,
            [this](int index) { Guarded(this, [&] { Select(index); }); });
    connect(ui->cnvLabel, &LabelCanvas::MoveRequested, this,
            [this](int index, double dx, double dy, const QString& key) {
                Guarded(this, [&] { MoveField(index, dx, dy, key); });
            });
    connect(ui->cnvLabel, &LabelCanvas::RemoveRequested, this,
            [this](int index) { Guarded(this, [&] { RemoveField(index); }); });
    // ShowFieldList clears and refills the list, which emits currentRowChanged. Without the
    // m_filling check, that would call Select, which calls ShowFieldList again.
    connect(ui->lstFields, &QListWidget::currentRowChanged, this, [this](int row) {
        if (!m_filling) {
            Guarded(this, [&] { Select(row); });
        }
    });

    // The field panel.
    ConnectGuarded(ui->txtValue, &QLineEdit::textEdited, this, &frmLabelDesigner::FieldValueEdited);
    // Index 0 is "(label font)", which is stored as an empty family.
    ConnectGuarded(ui->cboFamily, &QComboBox::activated, this, [this] {
        const QString family =
            ui->cboFamily->currentIndex() == 0 ? QString() : ui->cboFamily->currentText();
        ChangeField([&](LabelElement& e) { e.family = family; }, QString());
    });
    // Connects a spin box to ChangeField through a setter. The key names the property and the
    // field, for example "x:2" for field 2's x, so successive changes of one box on one field hand
    // SetElement the same key.
    const auto onSpin = [this](QDoubleSpinBox* box, const QString& key,
                               std::function<void(LabelElement&, double)> set) {
        connect(box, &QDoubleSpinBox::valueChanged, this, [this, key, set](double value) {
            // ShowFieldPanel's setValue calls emit valueChanged; those are skipped here so that
            // filling the panel does not edit the field.
            if (m_filling) {
                return;
            }
            Guarded(this, [&] {
                ChangeField([&](LabelElement& e) { set(e, value); },
                            key + QString::number(m_selected));
            });
        });
    };
    onSpin(ui->spnSize, QStringLiteral("size:"),
           [](LabelElement& e, double v) { e.size = v > 0 ? std::max(1.0, v) : 0; });
    onSpin(ui->spnX, QStringLiteral("x:"), [](LabelElement& e, double v) { e.x = v; });
    onSpin(ui->spnY, QStringLiteral("y:"), [](LabelElement& e, double v) { e.y = v; });
    onSpin(ui->spnX2, QStringLiteral("x2:"), [](LabelElement& e, double v) { e.x2 = v; });
    onSpin(ui->spnY2, QStringLiteral("y2:"), [](LabelElement& e, double v) { e.y2 = v; });
    onSpin(ui->spnW, QStringLiteral("w:"), [](LabelElement& e, double v) { e.w = v; });
    onSpin(ui->spnH, QStringLiteral("h:"), [](LabelElement& e, double v) { e.h = v; });
    onSpin(ui->spnLineWidth, QStringLiteral("width:"),
           [](LabelElement& e, double v) { e.lineWidth = v; });
    ConnectGuarded(ui->chkBold, &QCheckBox::clicked, this, [this] {
        ChangeField([&](LabelElement& e) { e.bold = ui->chkBold->isChecked(); }, QString());
    });
    ConnectGuarded(ui->chkItalic, &QCheckBox::clicked, this, [this] {
        ChangeField([&](LabelElement& e) { e.italic = ui->chkItalic->isChecked(); }, QString());
    });
    ConnectGuarded(ui->cboAlign, &QComboBox::activated, this, [this] {
        const auto align = static_cast<Qt::Alignment>(ui->cboAlign->currentData().toInt());
        ChangeField([&](LabelElement& e) { e.align = align; }, QString());
    });
    ConnectGuarded(ui->chkBarcodeText, &QCheckBox::clicked, this, [this] {
        ChangeField([&](LabelElement& e) { e.humanReadable = ui->chkBarcodeText->isChecked(); },
                    QString());
    });
    ConnectGuarded(ui->chkQrFallback, &QCheckBox::clicked, this, [this] {
        ChangeField([&](LabelElement& e) { e.qrFallback = ui->chkQrFallback->isChecked(); },
                    QString());
    });

    // The label panel.
    for (QDoubleSpinBox* box : {ui->spnLabelWidth, ui->spnLabelHeight}) {
        connect(box, &QDoubleSpinBox::valueChanged, this, [this] {
            if (!m_filling) {
                Guarded(this, [this] { LabelSizeChanged(); });
            }
        });
    }
    connect(ui->spnLabelFontSize, &QDoubleSpinBox::valueChanged, this, [this] {
        if (!m_filling) {
            Guarded(this, [this] { LabelFontChanged(); });
        }
    });
    ConnectGuarded(ui->cboLabelFamily, &QComboBox::activated, this,
                   &frmLabelDesigner::LabelFontChanged);
    // The printer name is applied when editing ends, and only when it differs from the format's
    // printer, so leaving the box unchanged makes no change.
    ConnectGuarded(ui->txtPrinter, &QLineEdit::editingFinished, this, [this] {
        const QString printer = ui->txtPrinter->text().trimmed();
        if (m_document.format() && printer != m_document.format()->printer) {
            Change([&] { m_document.SetPrinter(printer); });
        }
    });

    // The format text.
    connect(ui->txtSource, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_filling) {
            Guarded(this, [this] { SourceEdited(); });
        }
    });

    // The data.
    ConnectGuarded(ui->cmdReadRows, &QPushButton::clicked, this, [this] {
        m_dataSource = ui->txtDataSource->text().trimmed();
        ReadRows();
    });
    ConnectGuarded(ui->cboRows, &QComboBox::activated, this, &frmLabelDesigner::RowSetChosen);
    // Moving to another row redraws the label and its note only; the fields and panels do not
    // change.
    connect(ui->spnRow, &QSpinBox::valueChanged, this, [this] {
        if (!m_filling) {
            Guarded(this, [this] {
                Render();
                ShowFault();
                UpdateCommands();
            });
        }
    });
}

// --- Opening ---------------------------------------------------------------------------------

void frmLabelDesigner::OpenFile(const QString& path) {
    // A path that does not exist yet starts a new label bound to that path.
    if (!QFileInfo::exists(path)) {
        m_document.NewAt(path);
        statusBar()->showMessage(
            QStringLiteral("%1 does not exist yet: a new label, which Save writes there.")
                .arg(path));
    } else {
        // A failed open returns before any of the window's state below is reset.
        if (!Succeeded(this, QStringLiteral("The Label Format Could Not Be Opened!"),
                       [&] { m_document.Open(path); })) {
            return;
        }
        statusBar()->clearMessage();
    }
    // The previous label's selection, faults and drawing are dropped.
    m_selected = -1;
    m_editFault.reset();
    m_renderFault.reset();
    ui->cnvLabel->Clear();
    if (m_document.format()) {
        // Falls back to the last entry, Sample Values, when no row set fits. ReadRows appends that
        // entry after the row sets, so its index equals m_rowSets.size(); with 3 row sets it is
        // index 3.
        const int best = BestRowSet(m_rowSets, *m_document.format());
        ui->cboRows->setCurrentIndex(best >= 0 ? best : static_cast<int>(m_rowSets.size()));
        RowSetChosen();
    }
    ShowAll();
    // A faulty file opens where its fault is shown.
    if (m_document.fault()) {
        ui->tabView->setCurrentWidget(ui->tabText);
    }
}

void frmLabelDesigner::UseDataSource(const QString& dataSource, int gradeId) {
    m_dataSource = dataSource.trimmed();
    m_gradeId = gradeId;
    ui->txtDataSource->setText(m_dataSource);
    // The new source is read at once, which also re-picks the rows and redraws.
    ReadRows();
}

void frmLabelDesigner::CloseWithoutSaving() {
    // Set before anything closes, so closeEvent accepts without asking. MaySaveOrDiscard also
    // checks it after its box returns.
    m_closingWithoutSaving = true;
    // Closes modal windows from the top down, for example a save question that is still open,
    // until this window or no modal window is left.
    while (QWidget* modal = QApplication::activeModalWidget()) {
        if (modal == this) {
            break;
        }
        modal->close();
    }
    close();
}

void frmLabelDesigner::closeEvent(QCloseEvent* event) {
    if (m_closingWithoutSaving || MaySaveOrDiscard()) {
        event->accept();
    } else {
        event->ignore();
    }
}

// --- Showing ---------------------------------------------------------------------------------

bool frmLabelDesigner::CanEdit() const {
    // A format can exist while the text has a fault, since ShowFault says it is then the last
    // fault-free format. Editing needs both a format and no fault.
    return m_document.format() && !m_document.fault();
}

void frmLabelDesigner::ShowAll() {
    // A selection past the last field, left by an undo or a removal, is dropped.
    if (m_document.format() && m_selected >= m_document.format()->elements.size()) {
        m_selected = -1;
    }
    // While the text has a fault, the canvas keeps what it last drew.
    if (!m_document.fault()) {
        Render();
    }
    ShowTitle();
    ShowFieldList();
    ShowFieldPanel();
    ShowLabelPanel();
    ShowSourceText();
    ShowFault();
    UpdateCommands();
}

void frmLabelDesigner::ShowTitle() {
    const QString name = m_document.path().isEmpty() ? QStringLiteral("Untitled")
                                                     : QFileInfo(m_document.path()).fileName();
    // "[*]" is where Qt puts its modified mark, which setWindowModified turns on or off.
    setWindowTitle(name + QStringLiteral("[*] - ") + kTitle);
    setWindowModified(m_document.IsModified());
}

void frmLabelDesigner::ShowFieldList() {
    // Refilling the list emits row changes, and m_filling makes its handler ignore them. A
    // selection of -1 leaves no row current.
    m_filling = true;
    ui->lstFields->clear();
    if (m_document.format()) {
        for (const LabelElement& element : m_document.format()->elements) {
            ui->lstFields->addItem(FieldListText(element));
        }
    }
    ui->lstFields->setCurrentRow(m_selected);
    ui->lstFields->setEnabled(CanEdit());
    m_filling = false;
    ui->cnvLabel->SetSelected(m_selected);
    ui->cnvLabel->SetEditable(CanEdit());
}

void frmLabelDesigner::ShowFieldPanel() {
    const bool picked = CanEdit() && m_selected >= 0;
    ui->fraField->setEnabled(picked);
    // Without a field to edit, the panel is disabled and its heading says why.
    if (!picked) {
        ui->lblKind->setText(CanEdit() ? QStringLiteral("(no field picked)")
                                       : QStringLiteral("(the format text has a fault)"));
        return;
    }
    const LabelElement& element = m_document.format()->elements[m_selected];
    using Kind = LabelElement::Kind;
    const bool text = element.kind == Kind::Text;
    const bool barcode = element.kind == Kind::Barcode;
    const bool outline = element.kind == Kind::Line || element.kind == Kind::Box;
    const bool line = element.kind == Kind::Line;

    m_filling = true;
    ui->lblKind->setText(text      ? QStringLiteral("Text")
                         : barcode ? QStringLiteral("Barcode")
                         : line    ? QStringLiteral("Line")
                                   : QStringLiteral("Box"));
    // The value box keeps what is being typed into it.
    if (!ui->txtValue->hasFocus() || m_valueShownFor != m_selected) {
        ui->txtValue->setText(TemplateText(element.value));
        m_valueShownFor = m_selected;
    }
    // An empty family shows entry 0. A family not in the list is appended, so the format's name
    // still shows.
    int family = element.family.isEmpty() ? 0 : ui->cboFamily->findText(element.family);
    if (family < 0) {
        ui->cboFamily->addItem(element.family);
        family = ui->cboFamily->count() - 1;
    }
    ui->cboFamily->setCurrentIndex(family);
    ui->spnSize->setValue(element.size);
    ui->chkBold->setChecked(element.bold);
    ui->chkItalic->setChecked(element.italic);
    // Only the horizontal alignment bits are matched. Without a match findData gives -1, and the
    // box shows no choice.
    ui->cboAlign->setCurrentIndex(
        ui->cboAlign->findData(static_cast<int>(element.align & Qt::AlignHorizontal_Mask)));
    ui->chkBarcodeText->setChecked(element.humanReadable);
    ui->chkQrFallback->setChecked(element.qrFallback);
    ui->spnX->setValue(element.x);
    ui->spnY->setValue(element.y);
    ui->spnX2->setValue(element.x2);
    ui->spnY2->setValue(element.y2);
    ui->spnW->setValue(element.w);
    ui->spnH->setValue(element.h);
    ui->spnLineWidth->setValue(element.lineWidth);
    m_filling = false;

    // Every box was filled above; here only the rows that apply to this kind are shown. Text and
    // barcodes show value and font, lines show their end point, boxes and the others show width
    // and height, and lines and boxes show line width.
    QFormLayout* form = ui->layField;
    form->setRowVisible(ui->txtValue, !outline);
    form->setRowVisible(ui->cboFamily, !outline);
    form->setRowVisible(ui->spnSize, !outline);
    form->setRowVisible(ui->layStyle, !outline);
    form->setRowVisible(ui->cboAlign, text);
    form->setRowVisible(ui->cboBarcodeKind, barcode);
    form->setRowVisible(ui->chkBarcodeText, barcode);
    form->setRowVisible(ui->chkQrFallback, barcode);
    form->setRowVisible(ui->spnX2, line);
    form->setRowVisible(ui->spnY2, line);
    form->setRowVisible(ui->spnW, !line);
    form->setRowVisible(ui->spnH, !line);
    form->setRowVisible(ui->spnLineWidth, outline);
}

void frmLabelDesigner::ShowLabelPanel() {
    ui->fraLabel->setEnabled(CanEdit());
    if (!m_document.format()) {
        return;
    }
    const LabelFormat& format = *m_document.format();
    m_filling = true;
    ui->spnLabelWidth->setValue(format.widthMm);
    ui->spnLabelHeight->setValue(format.heightMm);
    // As with the field family, a label family not in the list is appended so it still shows.
    int family = ui->cboLabelFamily->findText(format.fontFamily);
    if (family < 0) {
        ui->cboLabelFamily->addItem(format.fontFamily);
        family = ui->cboLabelFamily->count() - 1;
    }
    ui->cboLabelFamily->setCurrentIndex(family);
    ui->spnLabelFontSize->setValue(format.fontSize);
    // The printer box is left alone while it has focus, so a name being typed is kept.
    if (!ui->txtPrinter->hasFocus()) {
        ui->txtPrinter->setText(format.printer);
    }
    m_filling = false;
}

void frmLabelDesigner::ShowSourceText() {
    QString shown = m_document.text();
    // The editor shows "\n" line ends. Comparing after converting "\r\n" means an unchanged text
    // is not set again, since setting it would move the cursor. SourceEdited converts back when
    // the document uses CRLF.
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    if (ui->txtSource->toPlainText() != shown) {
        m_filling = true;
        ui->txtSource->setPlainText(shown);
        m_filling = false;
    }
}

void frmLabelDesigner::ShowFault() {
    QStringList lines;
    int faultLine = 0;
    // The document's own fault comes first, with a note on whether the canvas shows an older
    // fault-free format.
    if (const auto& fault = m_document.fault()) {
        lines << fault->message;
        lines << (m_document.format()
                      ? QStringLiteral("The label shows the format as it last was without a fault.")
                      : QStringLiteral("The label is shown once the format text reads."));
        faultLine = fault->line;
    }
    for (const auto& fault : {m_renderFault, m_editFault}) {
        if (fault) {
            lines << fault->message;
            faultLine = faultLine > 0 ? faultLine : fault->line;
        }
    }
    ui->lblFault->setText(lines.join(u'\n'));
    ui->lblFault->setVisible(!lines.isEmpty());

    QList<QTextEdit::ExtraSelection> marks;
    if (faultLine > 0) {
        const QTextBlock block = ui->txtSource->document()->findBlockByNumber(faultLine - 1);
        if (block.isValid()) {
            QTextEdit::ExtraSelection mark;
            mark.cursor = QTextCursor(block);
            mark.format.setBackground(QColor(255, 205, 205));
            mark.format.setProperty(QTextFormat::FullWidthSelection, true);
            marks << mark;
        }
    }
    ui->txtSource->setExtraSelections(marks);
    // The value box turns pink while an edit fault stands, and otherwise takes the application's
    // default base colour.
    QPalette palette = ui->txtValue->palette();
    palette.setColor(QPalette::Base, m_editFault
                                         ? QColor(255, 205, 205)
                                         : QApplication::palette(ui->txtValue).base().color());
    ui->txtValue->setPalette(palette);
}

void frmLabelDesigner::UpdateCommands() {
    const bool edit = CanEdit();
    ui->actUndo->setEnabled(m_document.CanUndo());
    ui->actRedo->setEnabled(m_document.CanRedo());
    for (QAction* action : {ui->actAddText, ui->actAddBarcode, ui->actAddLine, ui->actAddBox}) {
        action->setEnabled(edit);
    }
    ui->actRemove->setEnabled(edit && m_selected >= 0);
    // A test print needs an editable format, a drawn row and no render fault. PrintTest checks the
    // same again.
    const bool printable = edit && m_shownRow && !m_renderFault;
    ui->actPrintTest->setEnabled(printable);
    ui->cmdPrintTest->setEnabled(printable);
}

namespace {

const QString kPastTheEdge = QStringLiteral("Past the label's edge: ");

// Says in the status line which fields run past the label's edge (the canvas outlines them in
// red), and takes the words back once none does.
void ReportFieldsPastTheEdge(QStatusBar* status, const LabelFormat& format,
                             const QList<int>& fields) {
    // Clears the status line only when it holds this report, so other messages stay.
    if (fields.isEmpty()) {
        if (status->currentMessage().startsWith(kPastTheEdge)) {
            status->clearMessage();
        }
        return;
    }
    QStringList names;
    for (const int index : fields) {
        const LabelElement& element = format.elements[index];
        const QString value = TemplateText(element.value);
        names << (value.isEmpty() ? QStringLiteral("the field on line %1").arg(element.lineNumber)
                                  : value);
    }
    status->showMessage(kPastTheEdge + names.join(QStringLiteral(", ")) +
                        QStringLiteral(" (outlined in red): move or shrink it onto the label."));
}

}  // namespace

// The Sample Values entry has index m_rowSets.size(), and no entry gives -1; both return nullptr.
const RowSet* frmLabelDesigner::ChosenRowSet() const {
    const int index = ui->cboRows->currentIndex();
    return index >= 0 && index < m_rowSets.size() ? &m_rowSets[index] : nullptr;
}

void frmLabelDesigner::Render() {
    if (!m_document.format()) {
        ui->cnvLabel->Clear();
        m_shownRow.reset();
        return;
    }
    const LabelFormat& format = *m_document.format();
    const RowSet* set = ChosenRowSet();
    // The row box counts from 1 and MakeFillRow from 0, so row 3 is index 2. fill.sampled names
    // the columns the rows lack, which get sample values.
    const int row = ui->spnRow->value();
    FillRow fill = MakeFillRow(format, set, row - 1);
    // When a step throws, m_shownRow keeps its earlier value and m_renderFault holds the reason,
    // which UpdateCommands and PrintTest both check.
    m_renderFault = FaultOf([&] {
        auto renderer =
            std::make_shared<const LabelRenderer>(format, fill.columns, QMap<QString, QString>());
        const PreparedLabel label = renderer->Prepare(fill.values, row);
        ui->cnvLabel->ShowLabel(renderer, label);
        ReportFieldsPastTheEdge(statusBar(), format, ui->cnvLabel->FieldsPastTheEdge());
        m_shownRow = fill;
    });
    // Row 2 of a 5-row set titled Grade reads "Row 2 of 5 of Grade."
    QString note =
        set ? QStringLiteral("Row %1 of %2 of %3.").arg(row).arg(set->rows.size()).arg(set->title)
            : QStringLiteral("Sample values.");
    if (set && !fill.sampled.isEmpty()) {
        QStringList names;
        for (const QString& column : fill.sampled) {
            names << u'{' + column + u'}';
        }
        note += QStringLiteral(" Sample values stand in for %1, which these rows do not have.")
                    .arg(names.join(QStringLiteral(", ")));
    }
    // A read failure is put in front of the note; a source that read but gave no rows gets a
    // remark instead.
    if (!m_dataFault.isEmpty()) {
        note = m_dataFault + u' ' + note;
    } else if (!m_dataSource.isEmpty() && m_rowSets.isEmpty()) {
        note += QStringLiteral(" The data source has no label rows.");
    }
    ui->lblDataNote->setText(note);
}

// --- Changing --------------------------------------------------------------------------------

void frmLabelDesigner::Select(int index) {
    const int count =
        m_document.format() ? static_cast<int>(m_document.format()->elements.size()) : 0;
    // An index outside the fields, including -1, leaves no field picked.
    m_selected = index >= 0 && index < count ? index : -1;
    // Every pick calls BreakMerge on the document before any further edit.
    m_document.BreakMerge();
    m_editFault.reset();
    ShowFieldList();
    ShowFieldPanel();
    ShowFault();
    UpdateCommands();
}

void frmLabelDesigner::Change(const std::function<void()>& change) {
    // Whatever the change threw becomes m_editFault, and a change that throws nothing clears it.
    // The whole window is redrawn either way.
    m_editFault = FaultOf(change);
    ShowAll();
}

void frmLabelDesigner::ChangeField(const std::function<void(LabelElement&)>& change,
                                   const QString& key) {
    // Changes that fire while the panel is being filled, or with no field to edit, are ignored.
    if (m_filling || !CanEdit() || m_selected < 0) {
        return;
    }
    const int index = m_selected;
    // The field is changed on a copy, which SetElement takes whole, so the document's field stays
    // as it was until then.
    LabelElement element = m_document.format()->elements[index];
    change(element);
    Change([&] { m_document.SetElement(index, element, key); });
}

void frmLabelDesigner::FieldValueEdited() {
    if (!CanEdit() || m_selected < 0) {
        return;
    }
    const int index = m_selected;
    const LabelElement& current = m_document.format()->elements[index];
    QList<TemplatePart> value;
    // The typed text is parsed first. When it does not parse, the document is not changed and the
    // fault is given the field's line; only the fault and commands are refreshed, so the box keeps
    // what was typed.
    if (const auto fault = FaultOf([&] { value = ParseTemplate(ui->txtValue->text()); })) {
        m_editFault =
            FormatFault{current.lineNumber, QStringLiteral("The value of the field at line %1: %2")
                                                .arg(current.lineNumber)
                                                .arg(fault->message)};
        ShowFault();
        UpdateCommands();
        return;
    }
    LabelElement element = current;
    element.value = value;
    // The key is "value:" and the index, for example "value:3".
    Change([&] { m_document.SetElement(index, element, QStringLiteral("value:%1").arg(index)); });
}

void frmLabelDesigner::LabelSizeChanged() {
    const double width = ui->spnLabelWidth->value();
    const double height = ui->spnLabelHeight->value();
    // Both boxes are sent together under one fixed key.
    Change([&] { m_document.SetLabelSize(width, height, QStringLiteral("label size")); });
}

void frmLabelDesigner::LabelFontChanged() {
    const QString family = ui->cboLabelFamily->currentText();
    const double size = ui->spnLabelFontSize->value();
    Change([&] { m_document.SetLabelFont(family, size, QStringLiteral("label font")); });
}

void frmLabelDesigner::SourceEdited() {
    QString text = ui->txtSource->toPlainText();
    // The document's CRLF line ends are restored before the text goes back, as ShowSourceText
    // removed them.
    if (m_document.UsesCrLf()) {
        text.replace(u'\n', QStringLiteral("\r\n"));
    }
    // This runs outside Change, so m_editFault is cleared rather than set; a fault in the text
    // shows through m_document.fault().
    m_document.SetText(text, QStringLiteral("text"));
    m_editFault.reset();
    ShowAll();
}

void frmLabelDesigner::AddField(LabelElement::Kind kind) {
    // The new field's index becomes the selection. If AddElement throws, m_selected is not
    // changed.
    Change([&] { m_selected = m_document.AddElement(kind); });
}

void frmLabelDesigner::RemoveField(int index) {
    if (!CanEdit() || index < 0) {
        return;
    }
    // Change already redraws. The selection is then dropped and the window redrawn again, so no
    // field stays picked even when the removal failed.
    Change([&] { m_document.RemoveElement(index); });
    m_selected = -1;
    ShowAll();
}

void frmLabelDesigner::MoveField(int index, double dxMm, double dyMm, const QString& mergeKey) {
    if (!CanEdit()) {
        return;
    }
    // The distances are in millimetres, and the key comes from the canvas with the move.
    Change([&] { m_document.MoveElement(index, dxMm, dyMm, mergeKey); });
}

// --- Files -----------------------------------------------------------------------------------

bool frmLabelDesigner::MaySaveOrDiscard() {
    if (!m_document.IsModified()) {
        return true;
    }
    const QString name = m_document.path().isEmpty() ? QStringLiteral("The New Label")
                                                     : QFileInfo(m_document.path()).fileName();
    const MsgAnswer answer =
        MessageBox::Show(QStringLiteral("Save The Changes To %1?").arg(name),
                         MsgButtons::YesNoCancel, MsgIcon::Question, kTitle, this);
    // If CloseWithoutSaving closed the question box, its answer is ignored and the window may
    // close.
    if (m_closingWithoutSaving) {
        return true;
    }
    if (answer == MsgAnswer::Yes) {
        // Yes saves, and a save that fails or is cancelled keeps the window open. No lets it
        // close; Cancel does not.
        return SaveDocument();
    }
    return answer == MsgAnswer::No;
}

bool frmLabelDesigner::SaveDocument() {
    // A text with a fault is never written; the box names its line.
    if (m_document.fault()) {
        MessageBox::Show(QStringLiteral("The Format Text Has A Fault At Line %1 And Cannot Be "
                                        "Saved Until It Is Mended!")
                             .arg(m_document.fault()->line),
                         MsgButtons::Ok, MsgIcon::Exclamation, kTitle, this);
        return false;
    }
    // A label without a path is saved through Save As.
    if (m_document.path().isEmpty()) {
        return SaveDocumentAs();
    }
    if (!Succeeded(this, QStringLiteral("The Label Format Could Not Be Saved!"),
                   [&] { m_document.Save(); })) {
        return false;
    }
    statusBar()->showMessage(QStringLiteral("Saved %1.").arg(m_document.path()));
    ShowAll();
    return true;
}

bool frmLabelDesigner::SaveDocumentAs() {
    if (m_document.fault()) {
        // A text with a fault goes through SaveDocument, which shows why it cannot be saved.
        return SaveDocument();
    }
    const QString start =
        m_document.path().isEmpty() ? QStringLiteral("Untitled.btw") : m_document.path();
    QString path = FileDialog::GetSaveFileName(this, QStringLiteral("Save Label Format"), start,
                                               kFormatFilter);
    if (path.isEmpty()) {
        return false;
    }
    // A name without a suffix gets ".btw": "plant1" becomes "plant1.btw", while "plant1.txt" is
    // kept as it is.
    if (QFileInfo(path).suffix().isEmpty()) {
        path += QStringLiteral(".btw");
    }
    if (!Succeeded(this, QStringLiteral("The Label Format Could Not Be Saved!"),
                   [&] { m_document.SaveAs(path); })) {
        return false;
    }
    statusBar()->showMessage(QStringLiteral("Saved %1.").arg(m_document.path()));
    ShowAll();
    return true;
}

void frmLabelDesigner::NewLabel() {
    if (!MaySaveOrDiscard()) {
        return;
    }
    m_document.New();
    m_selected = -1;
    m_editFault.reset();
    m_renderFault.reset();
    ui->cnvLabel->Clear();
    statusBar()->clearMessage();
    ShowAll();
}

void frmLabelDesigner::OpenLabel() {
    if (!MaySaveOrDiscard()) {
        return;
    }
    // The dialog starts in the current file's folder, or in the dialog's default when the label
    // has no path.
    const QString folder =
        m_document.path().isEmpty() ? QString() : QFileInfo(m_document.path()).absolutePath();
    const QString path = FileDialog::GetOpenFileName(this, QStringLiteral("Open Label Format"),
                                                     folder, kFormatFilter);
    if (!path.isEmpty()) {
        OpenFile(path);
    }
}

// --- Data and printing -----------------------------------------------------------------------

void frmLabelDesigner::ReadRows() {
    // Both the rows and their fault are reset. With no source, only the Sample Values entry is
    // listed.
    m_rowSets.clear();
    m_dataFault.clear();
    if (!m_dataSource.isEmpty()) {
        // A source that fails to read does not throw here; its reason goes into m_dataFault, which
        // Render puts in the data note.
        if (const auto fault = FaultOf([&] { m_rowSets = ReadRowSets(m_dataSource, m_gradeId); })) {
            m_dataFault =
                QStringLiteral("The data source could not be read: %1").arg(fault->message);
        }
    }
    // Filling the row box under m_filling keeps its signals from acting on a half-filled list.
    m_filling = true;
    ui->cboRows->clear();
    for (const RowSet& set : m_rowSets) {
        ui->cboRows->addItem(QStringLiteral("%1 (%2)").arg(set.title).arg(set.rows.size()));
    }
    ui->cboRows->addItem(QStringLiteral("Sample Values"));
    const int best = m_document.format() ? BestRowSet(m_rowSets, *m_document.format()) : -1;
    ui->cboRows->setCurrentIndex(best >= 0 ? best : static_cast<int>(m_rowSets.size()));
    m_filling = false;
    // Called once after the box is filled, so the row box and the canvas follow the chosen entry.
    RowSetChosen();
}

void frmLabelDesigner::RowSetChosen() {
    const RowSet* set = ChosenRowSet();
    m_filling = true;
    // The row box runs from 1 to the set's row count. For Sample Values it is fixed at 1 and
    // disabled.
    ui->spnRow->setMaximum(set ? static_cast<int>(set->rows.size()) : 1);
    ui->spnRow->setValue(1);
    ui->spnRow->setEnabled(set != nullptr);
    ui->lblRowCount->setText(set ? QStringLiteral("of %1").arg(set->rows.size()) : QString());
    m_filling = false;
    // While the text has a fault, the canvas is not redrawn, but the note on faults and the
    // commands still update.
    if (!m_document.fault()) {
        Render();
    }
    ShowFault();
    UpdateCommands();
}

void frmLabelDesigner::PrintTest() {
    // The same conditions as UpdateCommands, checked again because the handler can be reached
    // however the command is triggered.
    if (!CanEdit() || !m_shownRow || m_renderFault) {
        MessageBox::Show(QStringLiteral("The Label Cannot Be Printed As It Stands: Mend The "
                                        "Fault Shown First!"),
                         MsgButtons::Ok, MsgIcon::Exclamation, kTitle, this);
        return;
    }
    // The printer comes from the list that Printers::FillList filled.
    const QString printer = ui->cboPrinter->currentText();
    if (printer.isEmpty()) {
        MessageBox::Show(QStringLiteral("Please Choose A Printer For The Test Label!"),
                         MsgButtons::Ok, MsgIcon::Exclamation, kTitle, this);
        return;
    }
    // A label without a path is printed under the name "Untitled.btw".
    const QString fileName = m_document.path().isEmpty() ? QStringLiteral("Untitled.btw")
                                                         : QFileInfo(m_document.path()).fileName();
    // The document's current text is printed whether or not it is saved, together with the row the
    // canvas shows. A failure is shown in one box and nothing else changes.
    if (!Succeeded(this, QStringLiteral("The Test Label Did Not Print!"), [&] {
            PrintTestLabel(m_document.text(), fileName, *m_shownRow, printer, this, m_dataSource,
                           m_gradeId);
        })) {
        return;
    }
    statusBar()->showMessage(QStringLiteral("The test label was printed on %1.").arg(printer));
}

void frmLabelDesigner::SetZoomPercent(int percent) {
    // A percent that is not in kZoomPercents is ignored.
    const qsizetype at = kZoomPercents.indexOf(percent);
    if (at < 0) {
        return;
    }
    m_zoom->setCurrentIndex(static_cast<int>(at));
    // For example, 150 % gives 4 × 150 / 100 = 6 dots per millimetre.
    ui->cnvLabel->SetDotsPerMm(kDotsPerMmAt100 * percent / 100.0);
}

void frmLabelDesigner::Zoom(int step) {
    // Steps are clamped to the ends of the list: from 150 % (index 3), +1 gives 200 %, and +1 at
    // 400 % stays at 400 %.
    const int at =
        std::clamp(m_zoom->currentIndex() + step, 0, static_cast<int>(kZoomPercents.size()) - 1);
    SetZoomPercent(kZoomPercents[at]);
}
