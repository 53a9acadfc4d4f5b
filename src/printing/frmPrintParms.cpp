/*
 * Lets the operator set a grade's label data (prized company, prized grade, format file, first
 * case number, station retag) and print case labels, stem labels and samples. Screen parameter
 * entry 0 chooses the mode. In run mode Id1 is a prizing header stage, and the stage, its header,
 * its case summary and its grade are loaded. Otherwise Id1 is a grade. Every change ends in
 * RefreshControls, which copies records and boxes into a PrintParmsState and applies
 * ApplyRefreshRules' answer to the commands. m_filling stops the screen's own filling from being
 * written into the grade, and m_unloaded stops handlers once closing has begun. Printing hands the
 * boxes to a CasePrintRun whose steps drive the screen.
 */
#include "frmPrintParms.h"

#include "ui_frmPrintParms.h"

#include "CasePrintRun.h"
#include "Criteria.h"
#include "EventGuard.h"
#include "FileDialog.h"
#include "FocusHandlers.h"
#include "FormServices.h"
#include "Grade.h"
#include "GradeCaseListEntry.h"
#include "GradeListEntry.h"
#include "GradeType.h"
#include "InputBlock.h"
#include "LabelDesignerLauncher.h"
#include "LabelJobWindow.h"
#include "MessageBox.h"
#include "ModalScreen.h"
#include "Platform.h"
#include "PrintParmsRules.h"
#include "Printers.h"
#include "PrizedHeader.h"
#include "PrizedHeaderStage.h"
#include "PrizingRun.h"
#include "ProductionRun.h"
#include "ProductionSettings.h"
#include "Session.h"
#include "StageCaseSummary.h"
#include "Text.h"
#include "User.h"
#include "frmGradeCase.h"
#include "frmGradeLookup.h"
#include "frmPrintHistory.h"
#include "frmPrintStemList.h"

#include <QApplication>
#include <QStyle>

#include <functional>
#include <optional>

namespace {

// Also the title of the message that refuses a format file whose path is too long.
const QString kFormatDialogTitle = QStringLiteral("Select Case Label Format File");
// Only .btw files are offered; FormatFileWithExtension adds the extension to a name typed without
// it.
const QString kFormatDialogFilter = QStringLiteral("BarTender Files (*.btw)");

// Boxes the operator cannot type in show the system menu colour, as on the login screen.
void ShowReadOnly(QLineEdit* box) {
    // Takes the menu palette's window colour as the box's base colour; only the colour changes,
    // not whether the box can be typed in.
    QPalette palette = box->palette();
    palette.setColor(QPalette::Base, QApplication::palette("QMenu").color(QPalette::Window));
    box->setPalette(palette);
}

// Used to show the format label red when the rules ask for it, black otherwise.
void SetTextColour(QWidget* label, const QColor& colour) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
}

}  // namespace

frmPrintParms::frmPrintParms(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::frmPrintParms>()) {
    ui->setupUi(this);
    ui->cmdGradeLookup->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    ui->fpcContainerProfile->SetColumns({QStringLiteral("Case Profile")}, {1.0});
    for (QLineEdit* box :
         {ui->txtGradeCode, ui->txtPrizedCompany, ui->txtPrizedGrade, ui->txtLabelFormat,
          ui->txtLastPrized, ui->txtFirstRunCase, ui->txtLastRetagPrinted, ui->txtEndCase})
        ShowReadOnly(box);
    // Number boxes take digits only and select all on focus, so typing replaces the old count
    // rather than adding to it.
    for (QLineEdit* box : {ui->txtCopies, ui->txtStartCase, ui->txtHowMany, ui->txtFirstCaseNo,
                           ui->txtSetLastRetag}) {
        InstallSelectAllOnFocus(box);
        InstallKeyFilter(box, kfDigits);
    }
    // Prized company and grade take any key, folded to upper case.
    for (QLineEdit* box : {ui->txtPrizedCompany, ui->txtPrizedGrade}) {
        InstallSelectAllOnFocus(box);
        InstallKeyFilter(box, kfAnyKey | kfUpperCase);
    }
    // Today by default; in run mode ShowRunStatus puts the run's date here when the run has one.
    ui->dtDatePacked->setDate(Platform::Today());

    // The records exist before ConnectHandlers and Form_Load, because every handler and the
    // loading read through them.
    m_grade = std::make_unique<Grade>();
    m_stage = std::make_unique<PrizedHeaderStage>();
    m_header = std::make_unique<PrizedHeader>();
    m_stageCases = std::make_unique<StageCaseSummary>();
    m_run = std::make_unique<PrizingRun>();

    InstallEscapeButton(this, ui->cmdClose);
    ConnectHandlers();
    // Loading runs after the handlers are connected, so the boxes it fills already trigger their
    // refresh.
    Guarded(this, [this] { Form_Load(); });
}

frmPrintParms::~frmPrintParms() {
    // The controls go first, while the records exist; no handler runs for them any more
    // (a box that held the focus would otherwise report losing it).
    m_unloaded = true;
    // Every descendant is silenced, not only direct children, since deleting a child deletes its
    // own children with it.
    for (QWidget* control : findChildren<QWidget*>())
        control->blockSignals(true);
    // Only direct children are deleted; they own the rest. This happens in the body, before the
    // record members are destroyed.
    qDeleteAll(findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
}

void frmPrintParms::ConnectHandlers() {
    // First, so that a command's own handler runs after the line is cleared.
    for (QAbstractButton* button : findChildren<QAbstractButton*>()) {
        // History does not clear the printed line, so the last print's result stays visible while
        // the history is opened.
        if (button != ui->cmdHistory)
            connect(button, &QAbstractButton::clicked, this, &frmPrintParms::ClearPrintedLine);
    }
    // textEdited fires only for the operator's typing, not for setText, so the screen filling its
    // boxes leaves the printed line alone.
    for (QLineEdit* box : findChildren<QLineEdit*>())
        connect(box, &QLineEdit::textEdited, this, &frmPrintParms::ClearPrintedLine);
    for (QComboBox* list : findChildren<QComboBox*>())
        connect(list, &QComboBox::activated, this, &frmPrintParms::ClearPrintedLine);
    // dateChanged also fires when the screen sets the date itself, for example from a run's date.
    connect(ui->dtDatePacked, &QDateEdit::dateChanged, this, &frmPrintParms::ClearPrintedLine);

    // Focus-out handlers are wrapped so that none runs once the screen is unloading, when a box
    // may still lose the focus.
    const auto onLeaving = [this](QWidget* box, void (frmPrintParms::*handler)()) {
        OnFocusOut(this, box, [this, handler] {
            if (!m_unloaded)
                (this->*handler)();
        });
    };
    // Copies refreshes on every change and again on leaving the box.
    ConnectGuarded(ui->txtCopies, &QLineEdit::textChanged, this, &frmPrintParms::RefreshControls);
    onLeaving(ui->txtCopies, &frmPrintParms::RefreshControls);
    // The end case is worked out only when the operator leaves start case or how many, not on each
    // key.
    onLeaving(ui->txtStartCase, &frmPrintParms::EndCase);
    onLeaving(ui->txtHowMany, &frmPrintParms::EndCase);
    onLeaving(ui->txtFirstCaseNo, &frmPrintParms::FirstCaseNumber);
    ConnectGuarded(ui->txtSetLastRetag, &QLineEdit::textChanged, this,
                   &frmPrintParms::RefreshControls);
    // textChanged also fires when the screen fills the box; LabelDataChanged ignores those under
    // m_filling.
    ConnectGuarded(ui->txtPrizedCompany, &QLineEdit::textChanged, this, [this] {
        LabelDataChanged(ui->txtPrizedCompany, QStringLiteral("PrizedCompanyCode"),
                         m_grade->PrizedCompanyCode());
    });
    ConnectGuarded(ui->txtPrizedGrade, &QLineEdit::textChanged, this, [this] {
        LabelDataChanged(ui->txtPrizedGrade, QStringLiteral("PrizedGradeCode"),
                         m_grade->PrizedGradeCode());
    });
    ConnectGuarded(ui->txtLabelFormat, &QLineEdit::textChanged, this, [this] {
        LabelDataChanged(ui->txtLabelFormat, QStringLiteral("LabelFormatFile"),
                         m_grade->LabelFormatFile());
    });
    // The profile selection feeds the rules through profileSelectedIndex, so changing it can
    // enable or disable commands.
    ConnectGuarded(ui->fpcContainerProfile, &QComboBox::currentIndexChanged, this,
                   &frmPrintParms::RefreshControls);
    // Reruns the last prized case query with or without cases in progress.
    ConnectGuarded(ui->chkInProgress, &QCheckBox::clicked, this, &frmPrintParms::LastPrizedCase);
    ConnectGuarded(ui->cmdSet, &QPushButton::clicked, this, &frmPrintParms::cmdSet_Click);
    ConnectGuarded(ui->cmdSave, &QPushButton::clicked, this, &frmPrintParms::cmdSave_Click);
    ConnectGuarded(ui->cmdBrowse, &QPushButton::clicked, this, &frmPrintParms::cmdBrowse_Click);
    ConnectGuarded(ui->cmdPrint, &QPushButton::clicked, this, &frmPrintParms::cmdPrint_Click);
    ConnectGuarded(ui->cmdSample, &QPushButton::clicked, this, &frmPrintParms::cmdSample_Click);
    ConnectGuarded(ui->cmdStemLabel, &QPushButton::clicked, this,
                   &frmPrintParms::cmdStemLabel_Click);
    ConnectGuarded(ui->cmdGradeLookup, &QPushButton::clicked, this,
                   &frmPrintParms::cmdGradeLookup_Click);
    ConnectGuarded(ui->cmdAdd, &QPushButton::clicked, this, &frmPrintParms::cmdAdd_Click);
    ConnectGuarded(ui->cmdBarTender, &QPushButton::clicked, this,
                   &frmPrintParms::cmdBarTender_Click);
    ConnectGuarded(ui->cmdHistory, &QPushButton::clicked, this, &frmPrintParms::cmdHistory_Click);
    ConnectGuarded(ui->cmdClose, &QPushButton::clicked, this, [this] { close(); });
}

// --- Opening -------------------------------------------------------------------------------

void frmPrintParms::Form_Load() {
    CenterForm(this);
    ScreenParms parms;
    GetScreenParms(parms, 0);
    // Id1 means a stage in run mode and a grade otherwise.
    m_runMode = IsRunMode(parms.Text1);

    {
        const BusyScope busy;
        if (m_runMode) {
            // Order matters: the header, stage cases and grade are each found through the stage
            // just loaded.
            m_stage->LoadWhere(StageCriteria(parms.Id1));
            m_header->LoadWhere(HeaderCriteria(m_stage->PrizedHeaderId()));
            m_stageCases->LoadWhere(StageCaseCriteria(m_stage->PrizedHeaderStageId()));
            // A stage whose header has no row is cleared before ShowRunStatus reads the header's
            // ProductionRunId.
            if (m_header->EndOfSet())
                m_header->ClearRecord();
            m_grade->LoadWhere(KeyCriteria(QStringLiteral("GradeId"), m_stage->GradeId()));
        } else {
            m_grade->LoadWhere(KeyCriteria(QStringLiteral("GradeId"), parms.Id1));
        }
        LoadStationRetag();
        // Marks the loaded values as unchanged, so Save starts off and closing asks nothing until
        // the operator edits.
        m_grade->AcceptChanges();
        ShowGradeAndStatus();
        ShowStemLabelCommand();
    }
    // Printers are filled after the busy scope, and the refresh after them, because the earlier
    // refresh in ShowGradeAndStatus counted no printers.
    PopulatePrinters();
    // Only system administrators see the label designer command.
    ui->cmdBarTender->setVisible(Session::instance().SystemAdministrator);
    RefreshControls();
    // The focus waits where the operator goes on: a format file to choose, the copies to
    // type, or the number of labels.
    if (!ui->frPrintParms->isEnabled())
        ui->cmdBrowse->setFocus();
    else if (TrimBlanks(ui->txtCopies->text()).isEmpty())
        ui->txtCopies->setFocus();
    else
        ui->txtHowMany->setFocus();
}

// A grade of type "STRIP" has no stem label.
void frmPrintParms::ShowStemLabelCommand() {
    GradeType gradeType;
    gradeType.LoadWhere(GradeTypeCriteria(m_grade->GradeTypeId()));
    ui->cmdStemLabel->setVisible(gradeType.GradeTypeCode() != QLatin1String("STRIP"));
}

// Free mode: the grade lookup picks another grade, which replaces the one shown. Label data
// changed and not saved is asked about first, as on closing; the count typed for the
// grade before is cleared with it.
void frmPrintParms::cmdGradeLookup_Click() {
    // In run mode the grade is fixed by the stage.
    if (m_runMode)
        return;
    const ScreenParms chosen = OpenModalScreen<frmGradeLookup>(ScreenParms(), this);
    // Entry 0 is emptied whether or not a grade was chosen.
    PutScreenParms(ScreenParms(), 0);
    if (chosen.Result != kResultConfirmed)
        return;
    // Asked before loading, since the load replaces any unsaved label data of the grade shown.
    AskToSaveChanges();
    const BusyScope busy;
    m_grade->LoadWhere(KeyCriteria(QStringLiteral("GradeId"), chosen.ResultId));
    LoadStationRetag();
    m_grade->AcceptChanges();
    // Start case is reset through ShowGradeAndStatus and InitCaseFields; how many and end case
    // belonged to the old grade.
    ui->txtHowMany->clear();
    ui->txtEndCase->clear();
    ShowGradeAndStatus();
    ShowStemLabelCommand();
    RefreshControls();
}

// The grade case profiles of the grade; afterwards the combo lists the grade's profiles
// anew, its first row selected (a stage's profile is not chosen again).
void frmPrintParms::cmdAdd_Click() {
    // No grade loaded means no profiles to edit.
    if (m_grade->GradeId() == 0)
        return;
    ScreenParms parms;
    parms.Id1 = m_grade->GradeId();
    OpenModalScreen<frmGradeCase>(parms, this);
    PopulateContainerProfiles(0);
    RefreshControls();
}

void frmPrintParms::ShowGradeAndStatus() {
    const BusyScope busy;
    // Set while the grade's values go into the boxes, whose textChanged handlers would otherwise
    // write them back into the grade.
    m_filling = true;
    const auto fillGradeFields = [this] {
        Grade& grade = *m_grade;
        ui->txtLastPrized->setText(QString::number(grade.LastPrizedCase(false)));
        ui->txtPrizedCompany->setText(grade.PrizedCompanyCode());
        ui->txtPrizedGrade->setText(grade.PrizedGradeCode());
        ui->txtLabelFormat->setText(grade.LabelFormatFile());
        ui->txtFirstCaseNo->setText(QString::number(grade.FirstCaseNo()));
    };
    if (m_runMode) {
        const PrizedHeaderStage& stage = *m_stage;
        // Run mode takes the code and description from the stage; free mode takes them from the
        // grade and its list entry.
        ui->txtGradeCode->setText(stage.ShownGradeCode());
        ui->lblGradeInfo->setText(GradeInfoText(stage.CompanyCode(), stage.CropYear(),
                                                stage.GradeDescription(), stage.GradeTypeCode()));
        fillGradeFields();
        ShowRunStatus();
    } else {
        GradeListEntry entry;
        entry.LoadWhere(KeyCriteria(QStringLiteral("GradeId"), m_grade->GradeId()));
        ui->txtGradeCode->setText(m_grade->GradeCode());
        ui->lblGradeInfo->setText(GradeInfoText(entry.CompanyCode(), m_grade->GrowingYear(),
                                                m_grade->GradeDescription(),
                                                entry.GradeTypeCode()));
        fillGradeFields();
        // Free mode has no run, so the packing date resets to today and the status is emptied.
        ui->dtDatePacked->setDate(Platform::Today());
        ui->lblStatus->clear();
    }
    m_filling = false;

    // In free mode the stage is never loaded, so its id is 0 and the stage-only fields stay
    // hidden.
    const bool stageLoaded = m_stage->PrizedHeaderStageId() != 0;
    const int firstRunCase = m_stageCases->FirstRunCase();
    const bool showFirstRunCase = stageLoaded && firstRunCase != 0;
    ui->txtFirstRunCase->setText(showFirstRunCase ? QString::number(firstRunCase) : QString());
    ui->txtFirstRunCase->setVisible(showFirstRunCase);
    ui->lblFirstRunCase->setVisible(showFirstRunCase);
    // A grade whose sample is suppressed has no Sample command.
    ui->cmdSample->setVisible(!m_grade->SampleSuppressed());
    ui->txtLastRetagPrinted->setText(QString::number(m_stationLastRetag));

    // A stage's own profile is selected by its id among the rows' item data.
    if (stageLoaded) {
        const int profileId = m_stage->ContainerProfileId();
        PopulateContainerProfiles(profileId);
        if (ui->fpcContainerProfile->RowCount() > 0)
            ui->fpcContainerProfile->SelectRow(
                FindItemDataIndex(ui->fpcContainerProfile, profileId));
    } else {
        PopulateContainerProfiles(0);
    }
    // InitCaseFields sets m_startCaseNote, which the refresh after it reads.
    InitCaseFields();
    RefreshControls();
}

// The run's date and state: the run of the grade's prizing header when it has one, else
// the run the stage is scheduled in. A run without a date leaves the date picker as it is.
void frmPrintParms::ShowRunStatus() {
    // Cleared first, so a stage without a header run or a stage id shows no old status.
    ui->lblStatus->clear();
    const auto showRunDate = [this] {
        if (m_run->RunDate().isValid())
            ui->dtDatePacked->setDate(m_run->RunDate());
    };
    // The header's run wins when it has one; only without it is the stage's scheduled run used.
    if (m_header->ProductionRunId() != 0) {
        m_run->LoadWhere(RunCriteria(m_header->ProductionRunId()));
        showRunDate();
        ui->lblStatus->setText(PrizingStateText(m_header->PrizingState()));
    } else if (m_stage->PrizedHeaderStageId() != 0) {
        m_run->LoadWhere(RunCriteria(m_stage->ProductionRunId()));
        showRunDate();
        ui->lblStatus->setText(
            ScheduledRunText(m_run->RunDate(), !m_run->EndOfSet(), m_run->PrizingStatus()));
    }
}

void frmPrintParms::InitCaseFields() {
    // Copies come from the stage only in run mode; in free mode the box keeps what was typed.
    if (m_stage->PrizedHeaderStageId() != 0)
        ui->txtCopies->setText(QString::number(m_stage->Copies()));
    const int firstRunCase = m_stageCases->FirstRunCase();
    // The first case of the stage's run when there is one, else the grade's default: a first run
    // case of 0 falls back to StartCaseDefault.
    ui->txtStartCase->setText(
        QString::number(firstRunCase != 0 ? firstRunCase : m_grade->StartCaseDefault()));
    m_startCaseNote =
        StartCaseNoteApplies(m_grade->PrizedCompanyCode(), Session::instance().RbhRelabel);
}

void frmPrintParms::PopulateContainerProfiles(int /*containerProfileId*/) {
    MultiColumnCombo& combo = *ui->fpcContainerProfile;
    combo.ClearRows();
    GradeCaseListEntry profiles;
    profiles.LoadWhere(GradeProfilesCriteria(m_grade->GradeId()));
    // The "SELECT" row with item data 0 is added only when there is a choice. Three profiles give
    // four rows with "SELECT" first; one profile gives just that profile as row 0.
    if (profiles.RecordCount() > 1)
        combo.SetRowItemData(combo.AddRow(kSelectProfileRow), 0);
    for (profiles.MoveFirst(); !profiles.EndOfSet(); profiles.MoveNext()) {
        const int row = combo.AddRow(ProfileRowText(profiles.GrossWeight(), profiles.TareWeight(),
                                                    profiles.NetWeight(), profiles.UomCode()));
        combo.SetRowItemData(row, profiles.ContainerProfileId());
    }
    // Row 0 is selected: "SELECT" when there are several profiles, the only profile otherwise.
    combo.SelectRow(0);
}

void frmPrintParms::PopulatePrinters() {
    Printers::FillList(ui->cboPrinters);
}

void frmPrintParms::LoadStationRetag() {
    // Reset first, so a grade without a retag row for this station shows 0 and hides the retag
    // controls through the rules.
    m_stationRetagFound = false;
    m_stationLastRetag = 0;
    if (m_grade->GradeId() == 0)
        return;
    if (!m_grade->FindStationRetag(Session::instance().StationID))
        return;
    m_stationLastRetag = m_grade->LastRetag();
    m_stationRetagFound = true;
}

void frmPrintParms::RefreshControls() {
    // All enabling and showing of commands goes through here and the rules, from records and box
    // texts as they are at this moment.
    PrintParmsState state;
    state.runMode = m_runMode;
    state.gradeId = m_grade->GradeId();
    state.gradeChanged = m_grade->IsChanged();
    state.labelFormatFile = m_grade->LabelFormatFile();
    state.prizedCompanyText = ui->txtPrizedCompany->text();
    state.prizedGradeText = ui->txtPrizedGrade->text();
    state.stageId = m_stage->PrizedHeaderStageId();
    state.stagePrizingStatus = m_stage->PrizingStatus();
    state.profileRows = ui->fpcContainerProfile->RowCount();
    state.profileSelectedIndex = ui->fpcContainerProfile->SelectedIndex();
    state.printerRows = ui->cboPrinters->count();
    state.copiesText = ui->txtCopies->text();
    state.setLastRetagText = ui->txtSetLastRetag->text();
    state.stationRetagFound = m_stationRetagFound;
    state.stationLastRetag = m_stationLastRetag;
    state.startCaseNote = m_startCaseNote;
    const PrintParmsControls c = ApplyRefreshRules(state);

    // This only ever turns the lookup off; nothing here turns it on again.
    if (!c.gradeLookupEnabled)
        ui->cmdGradeLookup->setEnabled(false);
    ui->cmdSave->setEnabled(c.saveEnabled);
    ui->cmdSet->setEnabled(c.setEnabled);
    ui->cmdAdd->setEnabled(c.addEnabled);
    ui->cmdPrint->setEnabled(c.printEnabled);
    ui->cmdStemLabel->setEnabled(c.stemLabelEnabled);
    ui->cmdSample->setEnabled(c.sampleEnabled);
    ui->frPrintParms->setEnabled(c.printFrameEnabled);
    ui->frPrintParms->setTitle(c.printFrameCaption);
    SetTextColour(ui->lblFormat, c.formatLabelRed ? Qt::red : Qt::black);
    // The retag label, boxes and Set command appear and disappear together.
    for (QWidget* retag :
         {static_cast<QWidget*>(ui->lblLastRetagPrinted),
          static_cast<QWidget*>(ui->txtLastRetagPrinted),
          static_cast<QWidget*>(ui->lblSetLastRetag), static_cast<QWidget*>(ui->txtSetLastRetag),
          static_cast<QWidget*>(ui->cmdSet)})
        retag->setVisible(c.retagShown);
}

// --- Closing -------------------------------------------------------------------------------

// Close, Escape and the window's close control all end here, once.
void frmPrintParms::done(int result) {
    // m_unloaded makes the unload run once, even when done is reached again; it also stops the
    // focus-out handlers.
    if (!m_unloaded) {
        m_unloaded = true;
        Guarded(this, [this] { Form_Unload(); });
    }
    QDialog::done(result);
}

void frmPrintParms::Form_Unload() {
    AskToSaveChanges();
}

void frmPrintParms::AskToSaveChanges() {
    // Asks only for a loaded grade with unsaved changes; No leaves the changes unsaved.
    if (m_grade->GradeId() != 0 && m_grade->IsChanged() &&
        MessageBox::Show(QStringLiteral("You have made changes.  Would you like to save them?"),
                         MsgButtons::YesNo, MsgIcon::Question, QStringLiteral("Save Changes?"),
                         this) == MsgAnswer::Yes) {
        m_grade->Save();
    }
}

// --- Grade label data and case numbers -----------------------------------------------------

// A label data box changed: the grade takes its text unless the screen itself filled it.
void frmPrintParms::LabelDataChanged(QLineEdit* box, const QString& column,
                                     const QString& gradeValue) {
    const QString text = TrimBlanks(box->text());
    // Trimmed text equal to the grade's value does not mark the grade changed.
    if (!m_filling && text != gradeValue)
        m_grade->SetValue(column, text);
    RefreshControls();
}

void frmPrintParms::EndCase() {
    const std::optional<int> startCase = WholeNumber(ui->txtStartCase->text());
    const std::optional<int> howMany = WholeNumber(ui->txtHowMany->text());
    // Both counts must be whole numbers; otherwise the end case shown stays as it was. The grade
    // works out the end case from start and count.
    if (startCase && howMany)
        ui->txtEndCase->setText(QString::number(m_grade->EndCaseFor(*startCase, *howMany)));
    RefreshControls();
}

void frmPrintParms::FirstCaseNumber() {
    const QString text = TrimBlanks(ui->txtFirstCaseNo->text());
    // An empty box leaves the stored first case number unchanged and skips the refresh.
    if (text.isEmpty())
        return;
    const std::optional<int> firstCase = WholeNumber(text);
    if (!firstCase) {
        // Not a number (pasted text): the stored number stands.
        ui->txtFirstCaseNo->setText(QString::number(m_grade->FirstCaseNo()));
    } else if (*firstCase != m_grade->FirstCaseNo()) {
        // Only a different number is stored, so retyping the same one leaves the grade unchanged.
        m_grade->SetValue(QStringLiteral("FirstCaseNo"), QString::number(*firstCase));
    }
    RefreshControls();
}

void frmPrintParms::LastPrizedCase() {
    const BusyScope busy;
    ui->txtLastPrized->setText(
        QString::number(m_grade->LastPrizedCase(ui->chkInProgress->isChecked())));
}

void frmPrintParms::cmdSet_Click() {
    const std::optional<int> lastRetag = WholeNumber(ui->txtSetLastRetag->text());
    // Anything but a whole number, including an empty box, does nothing.
    if (!lastRetag)
        return;
    m_grade->SetLastRetag(*lastRetag);
    // The station's retag row is read back, so the box shows what the grade now holds.
    LoadStationRetag();
    ui->txtSetLastRetag->clear();
    ui->txtLastRetagPrinted->setText(QString::number(m_stationLastRetag));
    RefreshControls();
}

void frmPrintParms::cmdSave_Click() {
    const BusyScope busy;
    m_grade->Save();
    // Accepting after saving makes IsChanged false again, which turns Save off in the refresh.
    m_grade->AcceptChanges();
    RefreshControls();
}

void frmPrintParms::cmdBrowse_Click() {
    QString labelFolder;
    {
        const BusyScope busy;
        ProductionSettings settings;
        // The folder of the first settings row, where the dialog opens.
        settings.LoadWhere(QStringLiteral("ProductionSettingsId > 0"), 1);
        labelFolder = settings.LabelFolder();
    }
    const QString chosen = FormatFileWithExtension(
        FileDialog::GetOpenFileName(this, kFormatDialogTitle, labelFolder, kFormatDialogFilter));
    // An empty name means the dialog was cancelled.
    if (chosen.isEmpty())
        return;
    // A path longer than the box holds is refused rather than cut short.
    if (chosen.size() > ui->txtLabelFormat->maxLength()) {
        MessageBox::Show(QStringLiteral("The Path Of This Format File Is Longer Than %1 "
                                        "Characters, Please Choose A File With A Shorter Path!")
                             .arg(ui->txtLabelFormat->maxLength()),
                         MsgButtons::Ok, MsgIcon::Exclamation, kFormatDialogTitle, this);
        return;
    }
    ui->txtLabelFormat->setText(chosen);
    // The grade takes the path directly, as well as through the box's own text handler.
    m_grade->SetLabelFormatFile(chosen);
    RefreshControls();
}

// The grade's format in the label designer: a designer started earlier is closed without
// saving, then the designer command starts, not waited for. One that cannot start is told.
void frmPrintParms::cmdBarTender_Click() {
    CloseLabelDesigner();
    const Session& session = Session::instance();
    const QString command =
        BuildLabelDesignerCommand(session.BarTenderPath, m_grade->LabelFormatFile());
    // Without a signed-in user the designer gets an empty user name.
    const User* user = session.CurrentUser();
    const std::optional<QString> failure =
        StartLabelDesigner(command, {session.LabelDataSource, m_grade->GradeId(),
                                     session.StationCode, user ? user->UserName() : QString()});
    if (failure) {
        MessageBox::Show(
            QStringLiteral("The Label Designer Could Not Be Started!\n\n%1").arg(*failure),
            MsgButtons::Ok, MsgIcon::Exclamation, QString(), this);
    }
}

// --- Printing ------------------------------------------------------------------------------

namespace {

// A message box of the print run. The busy pointer gives way to the arrow while it waits for
// the operator.
MsgAnswer ShowWhileIdle(std::optional<BusyScope>& busy, const std::function<MsgAnswer()>& show) {
    // The busy pointer is dropped while the operator answers and comes back afterwards. The
    // optional belongs to RunCasePrint and is shared by reference.
    busy.reset();
    const MsgAnswer answer = show();
    busy.emplace();
    return answer;
}

// What the print run asks and tells goes into the screen's message boxes, its focus and end
// case into the screen's boxes.
CasePrintSteps PrintSteps(QWidget* screen, Ui::frmPrintParms& ui, std::optional<BusyScope>& busy) {
    // The steps hold references to RunCasePrint's busy scope and to the screen's ui, so they are
    // valid only while that call runs.
    return {.ask =
                [screen, &busy](const CasePrintQuestion& question) {
                    const MsgAnswer defaultAnswer =
                        question.defaultYes ? MsgAnswer::Yes : MsgAnswer::No;
                    return ShowWhileIdle(busy, [&] {
                               return MessageBox::Show(question.text, MsgButtons::YesNo,
                                                       MsgIcon::Question, question.title, screen,
                                                       defaultAnswer);
                           }) == MsgAnswer::Yes;
                },
            .tell =
                [screen, &busy](const QString& text, const QString& title) {
                    ShowWhileIdle(busy, [&] {
                        return MessageBox::Show(text, MsgButtons::Ok, MsgIcon::Exclamation, title,
                                                screen);
                    });
                },
            .focus =
                [&ui](CasePrintField field) {
                    // Any field other than start case or how many means copies.
                    QLineEdit* box = field == CasePrintField::StartCase ? ui.txtStartCase
                                     : field == CasePrintField::HowMany ? ui.txtHowMany
                                                                        : ui.txtCopies;
                    // The box may sit in a disabled frame, where it cannot take the focus.
                    if (box->isEnabled())
                        box->setFocus();
                },
            .showEndCase =
                [&ui](const QString& endCase) {
                    ui.txtEndCase->setText(endCase);
                    // Painted now, before the cases are created and printed.
                    QCoreApplication::processEvents();
                },
            .runJob =
                [screen](const LabelJob& job, const LabelJobSubject& subject) {
                    // The job runs with the progress window beside this screen.
                    return RunLabelJobWithProgress(job, subject, screen);
                },
            .showPrinted = [&ui](const QString& printed) { ui.lblPrinted->setText(printed); }};
}

}  // namespace

// Print and Sample: the print run under the busy pointer, its label job beside the screen
// with the progress window. Nothing typed or clicked at the screen from the press of the
// command to its end is acted on. After a label job the screen comes back to the front.
void frmPrintParms::RunCasePrint(const std::function<CasePrintOutcome(CasePrintRun&)>& command) {
    const InputBlock block;
    // Declared before the run, so the run and its steps are destroyed while the busy scope they
    // refer to still exists.
    std::optional<BusyScope> busy(std::in_place);
    CasePrintRun run(PrintSteps(this, *ui, busy));
    const CasePrintOutcome outcome = command(run);
    // Only outcomes that went as far as a label job bring the screen forward; a refused or
    // cancelled run leaves the windows as they are.
    if (outcome == CasePrintOutcome::Printed || outcome == CasePrintOutcome::NotPrinted)
        BringWindowToFront(window());
}

void frmPrintParms::cmdPrint_Click() {
    RunCasePrint(
        [this](CasePrintRun& run) { return run.Print(*m_grade, PrintTarget(), PrintEntries()); });
}

void frmPrintParms::cmdSample_Click() {
    RunCasePrint(
        [this](CasePrintRun& run) { return run.Sample(*m_grade, PrintTarget(), PrintEntries()); });
}

// The stem label of this grade, with the weights of the chosen case profile ("SELECT" or no
// row chosen: the stem list of the whole run). In free mode no run is loaded, and the list
// opens for run 0, whose query yields no rows.
void frmPrintParms::cmdStemLabel_Click() {
    ProductionRun run;
    // Loaded anew by the id of the run ShowRunStatus found, for its date and shift.
    run.LoadWhere(RunCriteria(m_run->ProductionRunId()));
    ScreenParms parms;
    parms.Id1 = run.ProductionRunId();
    // "SELECT" carries item data 0, which opens the stem list for the whole run.
    parms.Id2 = GetSelectedItemData(ui->fpcContainerProfile);
    parms.Id3 = m_grade->GradeId();
    parms.Text1 = QStringLiteral("Stem/Byproduct ") +
                  StemListTitle(m_grade->GradeCode(), run.RunDate(), run.ShiftNumber());
    OpenModalScreen<frmPrintStemList>(parms, this);
}

// The grade's label jobs, newest first.
void frmPrintParms::cmdHistory_Click() {
    ScreenParms parms;
    parms.Id1 = m_grade->GradeId();
    // Run mode titles the history with the code shown from the stage, free mode with the grade's
    // own code.
    parms.Text1 = m_runMode ? ui->txtGradeCode->text() : m_grade->GradeCode();
    OpenModalScreen<frmPrintHistory>(parms, this);
}

void frmPrintParms::ClearPrintedLine() {
    ui->lblPrinted->clear();
}

CasePrintTarget frmPrintParms::PrintTarget() const {
    // Whether cases are created for the stage follows the mode and the stage's prizing status.
    return {.stageCases = UseStageCases(m_runMode, m_stage->PrizingStatus()),
            .stageId = m_stage->PrizedHeaderStageId(),
            .stationId = Session::instance().StationID};
}

CasePrintEntries frmPrintParms::PrintEntries() const {
    const Session& session = Session::instance();
    CasePrintEntries entries;
    // The raw box texts are passed on; CasePrintRun checks them and refuses bad counts.
    entries.startCase = ui->txtStartCase->text();
    entries.howMany = ui->txtHowMany->text();
    entries.copies = ui->txtCopies->text();
    entries.formatFile = ui->txtLabelFormat->text();
    entries.printerName = ui->cboPrinters->currentText();
    // False when no printer is current, even if text is shown.
    entries.printerListed = ui->cboPrinters->currentIndex() >= 0;
    entries.containerProfileId = GetSelectedItemData(ui->fpcContainerProfile);
    entries.datePacked = ui->dtDatePacked->date();
    entries.dataSource = session.LabelDataSource;
    entries.showDispatcher = session.ShowDispatcher;
    entries.stationCode = session.StationCode;
    if (const User* user = session.CurrentUser())
        entries.loginName = user->UserName();
    return entries;
}
