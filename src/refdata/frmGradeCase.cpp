/*
 * Shows one grade's assigned case profiles and the profiles not yet assigned to it, and runs each
 * command straight against the database. Form_Load binds security, loads the grade from Id1 and
 * fills both lists; m_eventsEnabled stays false until it ends, so the selection handlers ignore
 * the fill. Each command writes a GradeCase or ContainerProfile record and rebuilds one or both
 * lists with PopulateContainers. It then lets the lists repaint, restores a selection and calls
 * UpdateButtons, which applies the security rules last. New opens the profile editor modally and
 * selects the profile that editor answers with.
 */
#include "frmGradeCase.h"

#include "ui_frmGradeCase.h"

#include "ContainerProfile.h"
#include "ContainerProfileListEntry.h"
#include "Criteria.h"
#include "EventGuard.h"
#include "FormServices.h"
#include "Grade.h"
#include "GradeCase.h"
#include "GradeCaseListEntry.h"
#include "GradeCaseRules.h"
#include "MessageBox.h"
#include "ModalScreen.h"
#include "Session.h"
#include "frmContainerProfile.h"

#include <QCoreApplication>

namespace {

const QString MaintenanceTitle = QStringLiteral("Grade Case Maintenance");
const QString InUseText = QStringLiteral(
    "Unable to remove the current case profile.\r\nThe case profile is in use with this grade.");
const QString UpdateTitle = QStringLiteral("Update Case Profiles");
const QString UpdateQuestion = QStringLiteral(
    "This command will update all available cases of this grade?\r\nDo you wish to continue "
    "with this action?");

}  // namespace

frmGradeCase::frmGradeCase(QWidget* parent)
    : QDialog(parent),
      ui(std::make_unique<Ui::frmGradeCase>()),
      m_grade(std::make_unique<Grade>()) {
    ui->setupUi(this);
    ui->fplAssignedCases->SetColumns({"Gross", "Tare", "Net", "UOM", "Default"},
                                     {11, 11, 11, 6.2, 7.8});
    ui->fplUnassignedCases->SetColumns({"Gross", "Tare", "Net ", "UOM"}, {10.4, 10.4, 11.2, 7.4});

    InstallEscapeButton(this, ui->cmdClose);
    ConnectGuarded(ui->cmdAdd, &QPushButton::clicked, this, &frmGradeCase::cmdAdd_Click);
    ConnectGuarded(ui->cmdRemove, &QPushButton::clicked, this, &frmGradeCase::cmdRemove_Click);
    ConnectGuarded(ui->cmdSetDefault, &QPushButton::clicked, this,
                   &frmGradeCase::cmdSetDefault_Click);
    ConnectGuarded(ui->cmdUpdate, &QPushButton::clicked, this, &frmGradeCase::cmdUpdate_Click);
    ConnectGuarded(ui->cmdNew, &QPushButton::clicked, this, &frmGradeCase::cmdNew_Click);
    ConnectGuarded(ui->cmdClose, &QPushButton::clicked, this, [this] { close(); });
    // A double-click on an assigned row makes it the default, the same as Set Default.
    ConnectGuarded(ui->fplAssignedCases, &MultiColumnList::rowDoubleClicked, this,
                   &frmGradeCase::cmdSetDefault_Click);
    // Each list's selection handler takes the selection away from the other list.
    ConnectGuarded(ui->fplAssignedCases, &QTreeWidget::itemSelectionChanged, this, [this] {
        ListSelectionChanged(*ui->fplAssignedCases, *ui->fplUnassignedCases);
    });
    ConnectGuarded(ui->fplUnassignedCases, &QTreeWidget::itemSelectionChanged, this, [this] {
        ListSelectionChanged(*ui->fplUnassignedCases, *ui->fplAssignedCases);
    });

    Guarded(this, [this] { Form_Load(); });
}

frmGradeCase::~frmGradeCase() = default;

void frmGradeCase::Form_Load() {
    m_security.BindSecurityToControls(this, Session::instance().CurrentUser());
    BusyScope busy;
    ScreenParms parms;
    GetScreenParms(parms, 0);
    CenterForm(this);
    m_grade->LoadWhere(KeyCriteria(QStringLiteral("GradeId"), parms.Id1));
    PopulateContainers(true);
    PopulateContainers(false);
    LetListsRepaint();
    UpdateButtons();
    busy.Release();
    // Selection changes count only from here on; the fills above may fire itemSelectionChanged
    // freely.
    m_eventsEnabled = true;
}

void frmGradeCase::PopulateContainers(bool bAssigned) {
    if (bAssigned) {
        MultiColumnList& list = *ui->fplAssignedCases;
        list.ClearRows();
        GradeCaseListEntry assignments;
        assignments.LoadWhere(AssignedCasesCriteria(m_grade->GradeId()));
        while (!assignments.EndOfSet()) {
            assignments.ReadCurrent(true);
            const int row = list.AddRow(AssignedRowText(
                assignments.GrossWeight(), assignments.TareWeight(), assignments.NetWeight(),
                assignments.UomCode(), assignments.DefaultFlag()));
            list.SetCurrentRow(row);
            list.SetRowItemData(row, assignments.GradeCaseId());
            assignments.MoveNext();
        }
        return;
    }
    MultiColumnList& list = *ui->fplUnassignedCases;
    list.ClearRows();
    ContainerProfileListEntry profiles;
    // The unassigned list is every profile outside the grade's assigned profile ids, so it must be
    // rebuilt whenever the assigned side changes.
    profiles.LoadWhere(UnassignedCasesCriteria(m_grade->AssignedProfileIdList()));
    while (!profiles.EndOfSet()) {
        profiles.ReadCurrent(true);
        const int row = list.AddRow(UnassignedRowText(profiles.GrossWeight(), profiles.TareWeight(),
                                                      profiles.NetWeight(), profiles.UomCode()));
        list.SetRowItemData(row, profiles.ContainerProfileId());
        profiles.MoveNext();
    }
}

void frmGradeCase::UpdateButtons() {
    const bool assignedSelected = ui->fplAssignedCases->SelectedCount() > 0;
    ui->cmdRemove->setEnabled(assignedSelected);
    ui->cmdUpdate->setEnabled(assignedSelected);
    ui->cmdAdd->setEnabled(ui->fplUnassignedCases->SelectedCount() > 0);
    // EnforceSecurity runs after the enables, so a right the user lacks disables a button even
    // while a selection would enable it.
    m_security.EnforceSecurity();
}

void frmGradeCase::ListSelectionChanged(MultiColumnList& picked, MultiColumnList& other) {
    if (!m_eventsEnabled)
        return;
    // The flag is cleared while this runs because SelectRow(-1) on the other list fires that
    // list's handler, which would otherwise clear this list in turn.
    m_eventsEnabled = false;
    // Only a real selection takes the other's away; a list left with nothing selected leaves the
    // other list as it is.
    if (picked.SelectedCount() > 0)
        other.SelectRow(-1);
    UpdateButtons();
    m_eventsEnabled = true;
}

void frmGradeCase::cmdAdd_Click() {
    MultiColumnList& unassigned = *ui->fplUnassignedCases;
    const int profileId = GetSelectedItemData(&unassigned);
    // -1 means no unassigned row is selected, and GradeId 0 means no grade is loaded; either way
    // nothing is added.
    if (profileId < 0 || m_grade->GradeId() == 0)
        return;
    BusyScope busy;
    const int gradeId = m_grade->GradeId();
    // The grade's first profile, or the first one after the grade lost its default, becomes
    // the default: a grade with assignments has one.
    GradeCase defaults;
    defaults.LoadWhere(GradeDefaultCriteria(gradeId));
    GradeCase assignment;
    assignment.AddNew();
    assignment.SetGradeId(gradeId);
    assignment.SetContainerProfileId(profileId);
    // "Y" is used only when the grade has no default assignment.
    assignment.SetDefaultFlag(defaults.EndOfSet() ? QStringLiteral("Y") : QStringLiteral("N"));
    assignment.Save();

    // The added profile leaves the unassigned list, so the rebuilt list is one row shorter.
    // RowAfterRebuild picks a row from the index noted here and the new row count.
    const int notedRow = unassigned.SelectedIndex();
    PopulateContainers(true);
    PopulateContainers(false);
    LetListsRepaint();
    const int row = RowAfterRebuild(notedRow, unassigned.RowCount());
    unassigned.SelectRow(row);
    unassigned.SetCurrentRow(row);
    UpdateButtons();
}

void frmGradeCase::cmdRemove_Click() {
    MultiColumnList& assigned = *ui->fplAssignedCases;
    const int gradeCaseId = GetSelectedItemData(&assigned);
    if (gradeCaseId < 0)
        return;
    BusyScope busy;
    GradeCase assignment;
    assignment.LoadWhere(GradeCaseCriteria(gradeCaseId));
    if (!assignment.EndOfSet()) {
        // A case profile in use stays; busy ends before the message shows.
        if (!assignment.CanDelete()) {
            busy.Release();
            MessageBox::Show(InUseText, MsgButtons::Ok, MsgIcon::Exclamation, MaintenanceTitle,
                             this);
            return;
        }
        assignment.Remove();
    }
    // An assignment another station removed meanwhile just leaves the lists.
    const int notedRow = assigned.SelectedIndex();
    PopulateContainers(true);
    PopulateContainers(false);
    LetListsRepaint();
    const int row = RowAfterRebuild(notedRow, assigned.RowCount());
    assigned.SelectRow(row);
    assigned.SetCurrentRow(row);
    UpdateButtons();
}

void frmGradeCase::cmdSetDefault_Click() {
    BusyScope busy;
    GradeCase chosen;
    chosen.LoadWhere(GradeCaseCriteria(GetSelectedItemData(ui->fplAssignedCases)));
    chosen.ReadCurrent(true);
    // A row that shows "No" becomes the default; the default itself changes nothing.
    if (chosen.EndOfSet() || chosen.DefaultFlag() == QLatin1String("Y"))
        return;
    // After MakeDefault, ShowAssignment rebuilds the assigned list, so the Default column shows
    // the change and the row is selected again.
    chosen.MakeDefault();
    ShowAssignment(chosen.GradeCaseId());
}

void frmGradeCase::cmdUpdate_Click() {
    const int gradeCaseId = GetSelectedItemData(ui->fplAssignedCases);
    if (gradeCaseId < 0)
        return;
    // Any answer but Yes ends the command with nothing changed.
    if (MessageBox::Show(UpdateQuestion, MsgButtons::YesNo, MsgIcon::Exclamation, UpdateTitle, this,
                         MsgAnswer::Yes) != MsgAnswer::Yes)
        return;
    BusyScope busy;
    GradeCase assignment;
    assignment.LoadWhere(GradeCaseCriteria(gradeCaseId));
    // An assignment removed meanwhile ends the command without a change.
    if (assignment.EndOfSet())
        return;
    ContainerProfile profile;
    profile.LoadWhere(ContainerProfileCriteria(assignment.ContainerProfileId()));
    // One statement in one transaction: every case in inventory changes, or none.
    if (profile.UpdateInventoryCases(m_grade->GradeId()) > 0)
        ShowAssignment(gradeCaseId);  // the profile became the grade's default
}

void frmGradeCase::cmdNew_Click() {
    ScreenParms parms;
    // Cleared parameters open the editor on a new profile, with Id2 of 0.
    ClearScreenParms(parms);
    const ScreenParms answer = OpenModalScreen<frmContainerProfile>(parms, this);
    // Only Result 1 means a profile was saved; its id comes back in ResultId.
    if (answer.Result != kResultConfirmed)
        return;
    PopulateContainers(true);
    LetListsRepaint();
    PopulateContainers(false);
    LetListsRepaint();
    // A new profile is not yet assigned, so it is looked up by id in the unassigned list.
    ui->fplUnassignedCases->SelectRow(FindItemDataIndex(ui->fplUnassignedCases, answer.ResultId));
    UpdateButtons();
}

void frmGradeCase::ShowAssignment(int gradeCaseId) {
    PopulateContainers(true);
    LetListsRepaint();
    MultiColumnList& assigned = *ui->fplAssignedCases;
    assigned.SelectRow(FindItemDataIndex(&assigned, gradeCaseId));
    UpdateButtons();
}

void frmGradeCase::LetListsRepaint() {
    // ExcludeUserInputEvents lets paints and other events run but holds clicks and keys, so no
    // second command can start while a list is being rebuilt.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}
