/*
 * A dialog that lists the planned runs from a chosen date and shows the picked run in editable
 * boxes, with its grades in a second list. m_plan is the working copy that edits are copied into.
 * RunPlanning saves, deletes and reopens it. m_filling is set while the code itself fills boxes or
 * lists, so their change signals do nothing. m_changed marks unsaved edits, and SettleChanges
 * deals with them before another run is shown, a new run is started or the dialog closes. Which
 * controls are enabled follows m_storedStatus, the status as loaded or saved, not the status box.
 */
#include "frmRunPlanning.h"

#include "ui_frmRunPlanning.h"

#include "Company.h"
#include "ContainerProfileListEntry.h"
#include "Criteria.h"
#include "EventGuard.h"
#include "FormServices.h"
#include "GradeCaseListEntry.h"
#include "MessageBox.h"
#include "ModalScreen.h"
#include "Platform.h"
#include "PrintParmsRules.h"
#include "RunListEntry.h"
#include "RunPlanningRules.h"
#include "RunStatus.h"
#include "Session.h"
#include "Text.h"
#include "User.h"
#include "frmCompanyLookup.h"
#include "frmGradeLookup.h"

#include <QCloseEvent>

namespace {

// The caption of every message box this screen shows.
const QString Title = QStringLiteral("Run Planning");

// Empty when no user is signed in.
QString UserName() {
    const User* user = Session::instance().CurrentUser();
    return user ? user->UserName() : QString();
}

}  // namespace

frmRunPlanning::frmRunPlanning(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::frmRunPlanning>()) {
    ui->setupUi(this);
    ui->fplRuns->SetColumns({"Run Date", "Shift", "Seq.", "Customer", "Run Status", "Grades"},
                            {13, 6, 7, 10, 14, 7});
    ui->fplGrades->SetColumns(
        {"Grade", "Shown As", "Case Profile", "Copies", "Included", "File", "Cases"},
        {14, 14, 26, 7, 8, 5, 7});
    // Only the chosen codes are items, with the code as item data, so a stored MISSING! status has
    // no item of its own.
    for (const QString& status : RunStatus::Chosen())
        ui->cboStatus->addItem(RunStatusCaption(status), status);

    InstallEscapeButton(this, ui->cmdClose);
    // Form_Load sets this date with m_filling on, so opening the screen fills the list once, not
    // twice. Later changes keep the shown run selected when it is listed.
    ConnectGuarded(ui->dtFrom, &QDateEdit::dateChanged, this, [this] {
        if (!m_filling)
            PopulateRuns(m_plan.runId);
    });
    ConnectGuarded(ui->fplRuns, &MultiColumnList::rowClicked, this, &frmRunPlanning::RunPicked);
    // PopulateGrades selects a row with m_filling on, so a rebuild does not refill the grade boxes
    // in the middle of its work.
    ConnectGuarded(ui->fplGrades, &QTreeWidget::itemSelectionChanged, this, [this] {
        if (!m_filling)
            ShowGrade();
    });
    ConnectGuarded(ui->cmdNew, &QPushButton::clicked, this, &frmRunPlanning::cmdNew_Click);
    ConnectGuarded(ui->cmdDelete, &QPushButton::clicked, this, &frmRunPlanning::cmdDelete_Click);
    ConnectGuarded(ui->cmdSave, &QPushButton::clicked, this, &frmRunPlanning::cmdSave_Click);
    ConnectGuarded(ui->cmdReopen, &QPushButton::clicked, this, &frmRunPlanning::cmdReopen_Click);
    ConnectGuarded(ui->cmdCustomer, &QPushButton::clicked, this,
                   &frmRunPlanning::cmdCustomer_Click);
    ConnectGuarded(ui->cmdAddGrade, &QPushButton::clicked, this,
                   &frmRunPlanning::cmdAddGrade_Click);
    ConnectGuarded(ui->cmdRemoveGrade, &QPushButton::clicked, this,
                   &frmRunPlanning::cmdRemoveGrade_Click);
    ConnectGuarded(ui->cmdUp, &QPushButton::clicked, this, [this] { MoveGrade(-1); });
    ConnectGuarded(ui->cmdDown, &QPushButton::clicked, this, [this] { MoveGrade(1); });
    ConnectGuarded(ui->cmdClose, &QPushButton::clicked, this, [this] { close(); });

    // A run's box edited: the run is changed.
    const auto runChanged = [this] {
        if (!m_filling) {
            TakeRunBoxes();
            MarkChanged();
        }
    };
    // A new run takes the next free sequence of its date and shift.
    const auto dayChanged = [this] {
        if (m_filling)
            return;
        if (m_plan.runId == 0) {
            m_filling = true;
            ui->spnSequence->setValue(
                RunPlanning::NextSequence(ui->dtRunDate->date(), ui->spnShift->value()));
            m_filling = false;
        }
        TakeRunBoxes();
        MarkChanged();
    };
    ConnectGuarded(ui->dtRunDate, &QDateEdit::dateChanged, this, dayChanged);
    ConnectGuarded(ui->spnShift, &QSpinBox::valueChanged, this, dayChanged);
    ConnectGuarded(ui->spnSequence, &QSpinBox::valueChanged, this, runChanged);
    ConnectGuarded(ui->cboStatus, &QComboBox::currentIndexChanged, this, runChanged);
    // textEdited is not emitted by setText, so only typing reaches runChanged here. The customer
    // box has no handler: it changes only through cmdCustomer_Click.
    ConnectGuarded(ui->txtRunGrade, &QLineEdit::textEdited, this, runChanged);
    ConnectGuarded(ui->txtPackGrade, &QLineEdit::textEdited, this, runChanged);
    // A grade's box edited: the selected grade is changed.
    const auto gradeChanged = [this] {
        if (!m_filling) {
            TakeGradeBoxes();
            MarkChanged();
        }
    };
    ConnectGuarded(ui->cboProfile, &QComboBox::currentIndexChanged, this, gradeChanged);
    ConnectGuarded(ui->spnCopies, &QSpinBox::valueChanged, this, gradeChanged);
    ConnectGuarded(ui->txtShownGradeCode, &QLineEdit::textEdited, this, gradeChanged);
    ConnectGuarded(ui->chkIncluded, &QCheckBox::toggled, this, gradeChanged);

    Guarded(this, [this] { Form_Load(); });
}

frmRunPlanning::~frmRunPlanning() = default;

// Caches each profile's weight text once, so ProfileText needs no query per grade row. If there
// are no runs, a new run dated today is shown.
void frmRunPlanning::Form_Load() {
    CenterForm(this);
    const BusyScope busy;
    ContainerProfileListEntry profiles;
    profiles.LoadWhere(QString());
    while (!profiles.EndOfSet()) {
        m_profileTexts.insert(profiles.ContainerProfileId(),
                              ProfileRowText(profiles.GrossWeight(), profiles.TareWeight(),
                                             profiles.NetWeight(), profiles.UomCode()));
        profiles.MoveNext();
    }
    // Set under m_filling so that the dateChanged handler does not populate before the call below.
    m_filling = true;
    ui->dtFrom->setDate(Platform::Today());
    m_filling = false;
    PopulateRuns();
    if (ui->fplRuns->RowCount() > 0) {
        ui->fplRuns->SelectRow(0);
        // Called directly so the first run is shown even though no click happened.
        RunPicked();
    } else {
        ShowPlan(RunPlanning::NewRun(Platform::Today()));
    }
}

// The grade counts for every run from the date come from one call. A run missing from the hash
// counts 0.
void frmRunPlanning::PopulateRuns(int selectRunId) {
    const BusyScope busy;
    const QDate from = ui->dtFrom->date();
    const QHash<int, int> counts = RunPlanning::GradeCounts(from);
    MultiColumnList& list = *ui->fplRuns;
    list.ClearRows();
    RunListEntry runs;
    runs.LoadWhere(PlannedRunsCriteria(from));
    while (!runs.EndOfSet()) {
        const int row = list.AddRow(PlannedRunRowText(
            runs.RunDate(), runs.ShiftNumber(), runs.RunSequence(), runs.CustomerCode(),
            runs.PrizingStatus(), counts.value(runs.ProductionRunId())));
        list.SetRowItemData(row, runs.ProductionRunId());
        runs.MoveNext();
    }
    // A zero key selects no row.
    list.SelectRow(selectRunId != 0 ? FindItemDataIndex(&list, selectRunId) : -1);
}

// Clicking the run already shown does nothing.
void frmRunPlanning::RunPicked() {
    const int runId = GetSelectedItemData(ui->fplRuns);
    if (runId == 0 || runId == m_plan.runId)
        return;
    // When the office cancels, or the save is refused, the selection goes back to the shown run so
    // the list and the boxes agree.
    if (!SettleChanges()) {
        ui->fplRuns->SelectRow(FindItemDataIndex(ui->fplRuns, m_plan.runId));
        return;
    }
    ShowPlan(RunPlanning::Load(runId));
}

// Replaces the working copy and records its status as the stored one, which UpdateControls goes
// by.
void frmRunPlanning::ShowPlan(const RunPlan& plan, int gradeRow) {
    m_plan = plan;
    m_storedStatus = plan.status;
    m_filling = true;
    ui->dtRunDate->setDate(plan.runDate);
    ui->spnShift->setValue(plan.shift);
    ui->spnSequence->setValue(plan.sequence);
    ui->txtCustomer->setText(plan.customerCode);
    ui->txtRunGrade->setText(plan.runGradeCode);
    ui->txtPackGrade->setText(plan.packGradeCode);
    // MISSING! has no item in the status box, so it is shown as Pending. Otherwise findData would
    // give -1 and leave the box empty.
    const QString shownStatus =
        plan.status == RunStatus::Missing ? RunStatus::Pending : plan.status;
    ui->cboStatus->setCurrentIndex(ui->cboStatus->findData(shownStatus));
    ui->lblChanged->setText(ChangedCaption(plan));
    m_filling = false;
    // Cleared after filling, because filling alone is not an edit.
    m_changed = false;
    // A gradeRow of -1 selects the first grade when there is one. For example, -1 with 3 grades
    // selects row 0, and -1 with no grades selects nothing.
    PopulateGrades(gradeRow < 0 && !plan.grades.isEmpty() ? 0 : gradeRow);
}

// Id 0 means no profile. An id not in the cache shows as its number, so 42 becomes "#42".
QString frmRunPlanning::ProfileText(int profileId) const {
    if (profileId == 0)
        return QStringLiteral("(None)");
    return m_profileTexts.value(profileId, QStringLiteral("#%1").arg(profileId));
}

// Rows for grades that lack what printing needs get a yellow background. If selectRow is past the
// last row, no row is selected.
void frmRunPlanning::PopulateGrades(int selectRow, bool showGrade) {
    m_filling = true;
    MultiColumnList& list = *ui->fplGrades;
    list.ClearRows();
    for (const PlannedGrade& grade : m_plan.grades) {
        const int row = list.AddRow(PlannedGradeRowText(grade, ProfileText(grade.profileId)));
        if (RunPlanning::LacksWhatPrintingNeeds(grade))
            list.SetRowBackground(row, QColor(255, 255, 0));
    }
    list.SelectRow(selectRow < list.RowCount() ? selectRow : -1);
    m_filling = false;
    // TakeGradeBoxes passes false so the boxes being typed into are not refilled under the cursor.
    // Only the controls are updated.
    if (showGrade)
        ShowGrade();
    else
        UpdateControls();
}

// The selected grade's values in the grade boxes, its grade's case profiles to choose from.
void frmRunPlanning::ShowGrade() {
    const int row = ui->fplGrades->SelectedIndex();
    m_filling = true;
    ui->cboProfile->clear();
    if (row >= 0 && row < m_plan.grades.size()) {
        const PlannedGrade& grade = m_plan.grades.at(row);
        // "(None)" with data 0 always comes first, so a grade without a profile can be shown and
        // chosen.
        ui->cboProfile->addItem(ProfileText(0), 0);
        GradeCaseListEntry assigned;
        // Offers only the case profiles assigned to this grade that are not marked deleted.
        assigned.LoadWhere(KeyCriteria(QStringLiteral("GradeId"), grade.gradeId) +
                           QStringLiteral(" AND DeletedFlag = 'N'"));
        while (!assigned.EndOfSet()) {
            ui->cboProfile->addItem(ProfileText(assigned.ContainerProfileId()),
                                    assigned.ContainerProfileId());
            assigned.MoveNext();
        }
        // The grade's current profile is added if it is not among the assigned ones, so findData
        // below still finds it.
        if (ui->cboProfile->findData(grade.profileId) < 0)
            ui->cboProfile->addItem(ProfileText(grade.profileId), grade.profileId);
        ui->cboProfile->setCurrentIndex(ui->cboProfile->findData(grade.profileId));
        ui->spnCopies->setValue(grade.copies);
        ui->txtShownGradeCode->setText(grade.shownGradeCode);
        ui->chkIncluded->setChecked(grade.included);
    } else {
        ui->spnCopies->setValue(1);
        ui->txtShownGradeCode->clear();
        ui->chkIncluded->setChecked(false);
    }
    m_filling = false;
    UpdateControls();
}

// Grade codes are trimmed as they are taken. The customer is not read here: cmdCustomer_Click sets
// it in m_plan directly.
void frmRunPlanning::TakeRunBoxes() {
    m_plan.runDate = ui->dtRunDate->date();
    m_plan.shift = ui->spnShift->value();
    m_plan.sequence = ui->spnSequence->value();
    m_plan.runGradeCode = TrimBlanks(ui->txtRunGrade->text());
    m_plan.packGradeCode = TrimBlanks(ui->txtPackGrade->text());
    if (ui->cboStatus->currentIndex() >= 0)  // a status of no caption is kept as it is
        m_plan.status = ui->cboStatus->currentData().toString();
}

// Does nothing when no grade row is selected.
void frmRunPlanning::TakeGradeBoxes() {
    const int row = ui->fplGrades->SelectedIndex();
    if (row < 0 || row >= m_plan.grades.size())
        return;
    PlannedGrade& grade = m_plan.grades[row];
    // An empty profile box gives 0, the "(None)" id.
    grade.profileId = ui->cboProfile->currentData().toInt();
    grade.copies = ui->spnCopies->value();
    grade.shownGradeCode = TrimBlanks(ui->txtShownGradeCode->text());
    grade.included = ui->chkIncluded->isChecked();
    PopulateGrades(row, false);
}

void frmRunPlanning::MarkChanged() {
    m_changed = true;
    UpdateControls();
}

// Everything is worked out from the stored status. So picking another status in the box changes
// which controls are enabled only after a save.
void frmRunPlanning::UpdateControls() {
    const PlanningControls controls =
        ApplyPlanningRules(m_storedStatus, m_plan.runId, ui->fplGrades->SelectedIndex(),
                           static_cast<int>(m_plan.grades.size()));
    for (QWidget* box :
         {static_cast<QWidget*>(ui->dtRunDate), static_cast<QWidget*>(ui->spnShift),
          static_cast<QWidget*>(ui->spnSequence), static_cast<QWidget*>(ui->cmdCustomer),
          static_cast<QWidget*>(ui->cboStatus), static_cast<QWidget*>(ui->txtRunGrade),
          static_cast<QWidget*>(ui->txtPackGrade), static_cast<QWidget*>(ui->cmdAddGrade),
          static_cast<QWidget*>(ui->cmdSave)})
        box->setEnabled(controls.editable);
    for (QWidget* box :
         {static_cast<QWidget*>(ui->cboProfile), static_cast<QWidget*>(ui->spnCopies),
          static_cast<QWidget*>(ui->txtShownGradeCode), static_cast<QWidget*>(ui->chkIncluded)})
        box->setEnabled(controls.gradeBoxesEnabled);
    ui->cmdReopen->setEnabled(controls.reopenEnabled);
    ui->cmdDelete->setEnabled(controls.deleteEnabled);
    ui->cmdRemoveGrade->setEnabled(controls.removeEnabled);
    ui->cmdUp->setEnabled(controls.upEnabled);
    ui->cmdDown->setEnabled(controls.downEnabled);
    // The missing-for-printing caption is computed from the working copy, so it follows unsaved
    // edits.
    ui->lblMissing->setText(MissingCaption(RunPlanning::MissingForPrinting(m_plan)));
}

void frmRunPlanning::Refuse(const QString& words) {
    MessageBox::Show(words, MsgButtons::Ok, MsgIcon::Exclamation, Title, this);
}

// The boxes are copied in first, so edits not yet taken by a signal are saved too. Save is given a
// copy, so when it is refused m_plan stays as it was.
bool frmRunPlanning::SaveShownRun() {
    TakeRunBoxes();
    const BusyScope busy;
    RunPlan plan = m_plan;
    const PlanAnswer answer = RunPlanning::Save(plan, UserName(), Session::instance().StationID);
    if (!answer.Done()) {
        Refuse(answer.refusal);
        return false;
    }
    // Remembered so the same grade stays selected after ShowPlan reloads the saved run.
    const int row = ui->fplGrades->SelectedIndex();
    ShowPlan(plan, row);
    // Re-lists the runs with the run selected under the key Save left in plan.
    PopulateRuns(plan.runId);
    return true;
}

// Yes returns whether the save went through. No drops the changed flag and leaves the caller free
// to replace m_plan. Cancel, or any other answer, returns false.
bool frmRunPlanning::SettleChanges() {
    if (!m_changed)
        return true;
    switch (MessageBox::Show(QStringLiteral("Save The Changes To This Run?"),
                             MsgButtons::YesNoCancel, MsgIcon::Question, Title, this)) {
        case MsgAnswer::Yes:
            return SaveShownRun();
        case MsgAnswer::No:
            m_changed = false;
            return true;
        default:
            return false;
    }
}

void frmRunPlanning::cmdNew_Click() {
    if (!SettleChanges())
        return;
    // Clears the list selection, because a new run is not listed until it is saved.
    ui->fplRuns->SelectRow(-1);
    ShowPlan(RunPlanning::NewRun(Platform::Today()));
    ui->dtRunDate->setFocus();
}

void frmRunPlanning::cmdSave_Click() {
    SaveShownRun();
}

void frmRunPlanning::cmdDelete_Click() {
    // A run that was never saved has nothing stored to delete.
    if (m_plan.runId == 0)
        return;
    const QString question = QStringLiteral("Delete The Run Of %1 Shift %2 Sequence %3?")
                                 .arg(m_plan.runDate.toString(QStringLiteral("yyyy/MM/dd")))
                                 .arg(m_plan.shift)
                                 .arg(m_plan.sequence);
    if (MessageBox::Show(question, MsgButtons::YesNo, MsgIcon::Question, Title, this) !=
        MsgAnswer::Yes)
        return;
    // After the delete, the list is rebuilt with nothing selected and a fresh run is shown.
    // ShowPlan clears m_changed.
    const PlanAnswer answer = RunPlanning::Delete(m_plan, UserName());
    if (!answer.Done()) {
        Refuse(answer.refusal);
        return;
    }
    PopulateRuns();
    ShowPlan(RunPlanning::NewRun(Platform::Today()));
}

// Reopen works on a copy. On success ShowPlan takes its status as the stored one, so
// UpdateControls enables by the reopened status.
void frmRunPlanning::cmdReopen_Click() {
    RunPlan plan = m_plan;
    const PlanAnswer answer = RunPlanning::Reopen(plan, UserName());
    if (!answer.Done()) {
        Refuse(answer.refusal);
        return;
    }
    ShowPlan(plan);
    PopulateRuns(plan.runId);
}

void frmRunPlanning::cmdCustomer_Click() {
    ScreenParms parms;
    // The lookup opens on the run's current company.
    parms.Id1 = m_plan.companyId;
    const ScreenParms chosen = OpenModalScreen<frmCompanyLookup>(parms, this);
    PutScreenParms(ScreenParms(), 0);
    // Nothing changes unless a company was confirmed with a positive key that still loads.
    if (chosen.Result != kResultConfirmed || chosen.ResultId <= 0)
        return;
    Company company;
    company.LoadWhere(KeyCriteria(QStringLiteral("CompanyId"), chosen.ResultId));
    if (company.EndOfSet())
        return;
    m_plan.companyId = company.CompanyId();
    m_plan.customerCode = company.CompanyCode();
    ui->txtCustomer->setText(company.CompanyCode());
    MarkChanged();
}

void frmRunPlanning::cmdAddGrade_Click() {
    const ScreenParms chosen = OpenModalScreen<frmGradeLookup>(ScreenParms(), this);
    PutScreenParms(ScreenParms(), 0);
    if (chosen.Result != kResultConfirmed)
        return;
    // A grade already in the run, matched by gradeId, is refused. Otherwise the new grade is
    // appended and selected.
    const PlannedGrade grade = RunPlanning::GradeToAdd(chosen.ResultId);
    for (const PlannedGrade& planned : m_plan.grades) {
        if (planned.gradeId == grade.gradeId) {
            Refuse(QStringLiteral("The Grade %1 Is Already In This Run.").arg(grade.gradeCode));
            return;
        }
    }
    m_plan.grades.append(grade);
    PopulateGrades(m_plan.grades.size() - 1);
    MarkChanged();
}

void frmRunPlanning::cmdRemoveGrade_Click() {
    const int row = ui->fplGrades->SelectedIndex();
    if (row < 0 || row >= m_plan.grades.size())
        return;
    // RunPlanning decides whether the grade may leave the run; a non-empty text refuses it.
    const QString refusal = RunPlanning::RemovalRefusal(m_plan.grades.at(row));
    if (!refusal.isEmpty()) {
        Refuse(refusal);
        return;
    }
    m_plan.grades.removeAt(row);
    // The selection stays at the same index or falls back to the new last row. Removing index 2 of
    // 3 selects min(2, 1) = 1. Removing the only grade gives -1, so nothing is selected.
    PopulateGrades(std::min(row, static_cast<int>(m_plan.grades.size()) - 1));
    MarkChanged();
}

// step is -1 (up) or 1 (down). Moving row 0 up gives to = -1, so nothing happens. Otherwise the
// two grades swap and the selection follows the moved grade.
void frmRunPlanning::MoveGrade(int step) {
    const int row = ui->fplGrades->SelectedIndex();
    const int to = row + step;
    if (row < 0 || to < 0 || to >= m_plan.grades.size())
        return;
    m_plan.grades.swapItemsAt(row, to);
    PopulateGrades(to);
    MarkChanged();
}

void frmRunPlanning::closeEvent(QCloseEvent* event) {
    // Starts true, so only a false answer from SettleChanges keeps the dialog open.
    bool settled = true;
    Guarded(this, [this, &settled] { settled = SettleChanges(); });
    if (settled)
        event->accept();
    else
        event->ignore();
}
