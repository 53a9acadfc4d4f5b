/*
 * Runs the prizing board: a run list filtered by the option buttons, the grades of the picked run,
 * and the commands on them. Each picked row's item data is its run key; it loads m_prizingRun, and
 * UpdateButtons enables the commands from that record's status. Screens opened from the board name
 * an AfterScreen step, which AfterScreenClosed applies with the run and grade they were opened on.
 * m_prizingRun also stands for "board open": closeEvent resets it, and the timer, RefreshPause and
 * AfterScreenClosed do nothing once it is null. The board owns the scanner port and passes the
 * scan contract on to it.
 */
#include "frmPrintMain.h"

#include "ui_frmPrintMain.h"

#include "Criteria.h"
#include "EventGuard.h"
#include "FormServices.h"
#include "Grade.h"
#include "GradesList.h"
#include "LabelDesignerLauncher.h"
#include "MessageBox.h"
#include "Permissions.h"
#include "PrintParmsRules.h"
#include "PrizedHeaderStage.h"
#include "PrizingRun.h"
#include "ProductionRun.h"
#include "RunList.h"
#include "RunListEntry.h"
#include "RunPlan.h"
#include "RunStatus.h"
#include "ScannerPort.h"
#include "Session.h"
#include "User.h"
#include "frmGradeLookup.h"
#include "frmPrintParms.h"
#include "frmPrintStemList.h"
#include "frmPrizingLabelTest.h"
#include "frmRunPlanning.h"

#include <QCloseEvent>
#include <QTimer>

namespace {

// The timer ticks every minute, but only every third tick rebuilds the list (see
// tmrRefresh_Timer), so a rebuild comes about every three minutes.
constexpr int RefreshIntervalMs = 60000;
constexpr int TicksPerRebuild = 3;

// "JTI C2L 2011/10/04 Sequence 20", as a question names the picked run.
QString RunName(const PrizingRun& run) {
    // The three texts fill %1 to %3 in one call; the int sequence fills %4 in a second call.
    return QStringLiteral("%1 %2 %3 Sequence %4")
        .arg(run.CustomerCode(), run.RunGradeCode(), FormatRunDate(run.RunDate()))
        .arg(run.RunSequence());
}

}  // namespace

frmPrintMain::frmPrintMain(QWidget* parent)
    : QWidget(parent), ui(std::make_unique<Ui::frmPrintMain>()) {
    ui->setupUi(this);
    // The second list gives one width per caption, in the same order.
    ui->fplRun->SetColumns({"Cust", "Run Grade", "Pack Grade", "Run Date", "Seq.", "Run Status"},
                           {6.83, 13.33, 15, 13.83, 5, 18.33});
    ui->fplGrades->SetColumns({"Grade", "Type", "Copies", "Case G/T/N", "File"},
                              {20.33, 13.17, 8.17, 26.5, 5.17});

    tmrRefresh = new QTimer(this);
    tmrRefresh->setObjectName(QStringLiteral("tmrRefresh"));
    tmrRefresh->setInterval(RefreshIntervalMs);

    // A failing rebuild shows its message once: the timer waits while the message is open,
    // so a database that stays away overnight does not pile up a message every rebuild.
    connect(tmrRefresh, &QTimer::timeout, this, [this] {
        tmrRefresh->stop();
        Guarded(this, [this] { tmrRefresh_Timer(); });
        // If the board closed during the handler (in a message it showed), m_prizingRun is null
        // and the timer stays stopped.
        if (m_prizingRun)  // the board is still open
            tmrRefresh->start();
    });
    ConnectGuarded(ui->cmdRefresh, &QPushButton::clicked, this, &frmPrintMain::RefreshBoard);
    ConnectGuarded(ui->optShowReleased, &QRadioButton::clicked, this, &frmPrintMain::RefreshBoard);
    ConnectGuarded(ui->optShowAll, &QRadioButton::clicked, this, &frmPrintMain::RefreshBoard);
    ConnectGuarded(ui->fplRun, &MultiColumnList::rowClicked, this, &frmPrintMain::RunPicked);
    ConnectGuarded(ui->fplGrades, &MultiColumnList::rowClicked, this, &frmPrintMain::UpdateButtons);
    // "&Zoom" follows the grade selection however it changes (the arrow keys too).
    ConnectGuarded(ui->fplGrades, &QTreeWidget::itemSelectionChanged, this,
                   &frmPrintMain::UpdateButtons);
    ConnectGuarded(ui->fplGrades, &MultiColumnList::rowDoubleClicked, this,
                   &frmPrintMain::GradePicked);
    ConnectGuarded(ui->cmdLabels, &QPushButton::clicked, this, &frmPrintMain::GradePicked);
    ConnectGuarded(ui->cmdPrintList, &QPushButton::clicked, this,
                   &frmPrintMain::PrintStemGradeList);
    ConnectGuarded(ui->cmdReprint, &QPushButton::clicked, this, &frmPrintMain::PrintOtherGrade);
    ConnectGuarded(ui->cmdScanTest, &QPushButton::clicked, this, &frmPrintMain::ScanTest);
    ConnectGuarded(ui->cmdPlanRuns, &QPushButton::clicked, this, &frmPrintMain::PlanRuns);
    ConnectGuarded(ui->cmdStartPrizing, &QPushButton::clicked, this, &frmPrintMain::StartPrizing);
    ConnectGuarded(ui->cmdFinishPrizing, &QPushButton::clicked, this, &frmPrintMain::FinishPrizing);
    ConnectGuarded(ui->cmdClose, &QPushButton::clicked, this, [this] { close(); });
    // It is parented to the board, so it is destroyed with it, and its destructor closes the port.
    m_scanner = new ScannerPort(this);

    // A failing first load is shown like any handler's failure; the board still opens, and
    // Refresh or the timer try again.
    m_prizingRun = std::make_unique<PrizingRun>();
    // It is created before the first load, since PopulateGrades does nothing while it is null.
    m_gradeStages = std::make_unique<PrizedHeaderStage>();
    // These are separate guarded calls, so a rights check that fails still lets the board load.
    // The timer starts whatever they did.
    Guarded(this, [this] { ShowCommandsOfRights(); });
    Guarded(this, [this] { LoadBoard(); });
    tmrRefresh->start();
}

frmPrintMain::~frmPrintMain() = default;

void frmPrintMain::ShowCommandsOfRights() {
    // Hidden until the rights are known: a check that fails shows none of them.
    for (QWidget* command : {ui->cmdPlanRuns, ui->cmdStartPrizing, ui->cmdFinishPrizing})
        command->hide();
    User* user = Session::instance().CurrentUser();
    ui->cmdPlanRuns->setVisible(HasPermission(user, QStringLiteral("Can Plan Runs")));
    // A single right governs both Start and Finish Prizing.
    const bool supervisor = HasPermission(user, QStringLiteral("Can Start Prizing"));
    ui->cmdStartPrizing->setVisible(supervisor);
    ui->cmdFinishPrizing->setVisible(supervisor);
}

void frmPrintMain::LoadBoard() {
    // The tick count is reset so the next timer rebuild is a full three ticks away.
    m_tickCount = 0;
    PopulateRuns();
    // An empty run list also clears the grades, so no grades of a run that is no longer listed
    // stay shown.
    if (ui->fplRun->RowCount() > 0)
        PickFirstRun();
    else
        ui->fplGrades->ClearRows();
    UpdateButtons();
}

// Rebuilds only the run list. m_prizingRun keeps the last pick until RunPicked loads another, so
// the Start and Finish commands follow that run meanwhile.
void frmPrintMain::PopulateRuns() {
    BusyScope busy;
    MultiColumnList& list = *ui->fplRun;
    RunListEntry runs;
    list.ClearRows();
    runs.LoadWhere(RunListCriteria(ui->optShowAll->isChecked()));
    while (!runs.EndOfSet()) {
        const int row =
            list.AddRow(RunRowText(runs.CustomerCode(), runs.RunGradeCode(), runs.PackGradeCode(),
                                   runs.RunDate(), runs.RunSequence(), runs.PrizingStatus()));
        // The item data is the run key that RunPicked loads and that FindItemDataIndex finds the
        // row by again.
        list.SetRowItemData(row, runs.ProductionRunId());
        if (const auto background = RunStatusBackground(runs.PrizingStatus()))
            list.SetRowBackground(row, *background);
        runs.MoveNext();
    }
    busy.Release();
    UpdateButtons();
}

// Unlike LoadBoard it leaves the tick count alone and puts the focus on the run list.
void frmPrintMain::RefreshBoard() {
    PopulateRuns();
    ui->fplRun->setFocus();
    if (ui->fplRun->RowCount() > 0)
        PickFirstRun();
    else
        ui->fplGrades->ClearRows();
}

// Callers check that the list has rows before calling this.
void frmPrintMain::PickFirstRun() {
    ui->fplRun->SelectRow(0);
    RunPicked();
}

void frmPrintMain::RunPicked() {
    MultiColumnList& list = *ui->fplRun;
    // Only one selected row counts, and nothing happens after the board has closed (m_prizingRun
    // null).
    if (!m_prizingRun || list.SelectedCount() != 1)
        return;
    // The open flag comes from the row's text and enables Print List; the status commands use the
    // loaded record instead.
    m_runOpen = IsOpenRunText(list.RowText(list.SelectedIndex()));
    const int runKey = GetSelectedItemData(&list);
    // A key that loads no record leaves RecordCount 0, so UpdateButtons disables both Start and
    // Finish.
    m_prizingRun->LoadWhere(PrizingRunCriteria(runKey));
    PopulateGrades(runKey);
    UpdateButtons();
}

void frmPrintMain::UpdateButtons() {
    ui->cmdLabels->setEnabled(ui->fplGrades->SelectedCount() == 1);
    ui->cmdPrintList->setEnabled(m_runOpen);
    // With no run loaded the status is empty, which matches neither status, so neither command is
    // enabled.
    const QString status =
        m_prizingRun && m_prizingRun->RecordCount() > 0 ? m_prizingRun->PrizingStatus() : QString();
    ui->cmdStartPrizing->setEnabled(status == RunStatus::Released);
    ui->cmdFinishPrizing->setEnabled(status == RunStatus::Prizing);
}

void frmPrintMain::PopulateGrades(int runKey) {
    if (!m_gradeStages)
        return;
    BusyScope busy;
    MultiColumnList& list = *ui->fplGrades;
    PrizedHeaderStage& stages = *m_gradeStages;
    Grade grade;
    list.ClearRows();
    stages.LoadWhere(GradeStagesCriteria(runKey));
    while (!stages.EndOfSet()) {
        // Each stage's Grade record is loaded only for its label format file, which decides the
        // File column and the row colour.
        grade.LoadWhere(KeyCriteria(QStringLiteral("GradeId"), stages.GradeId()));
        const QString fileFlag = GradeFileFlag(grade.LabelFormatFile());
        const int row = list.AddRow(GradeRowText(
            stages.GradeCode(), stages.GradeTypeCode(), stages.Copies(), stages.GrossWeight(),
            stages.TareWeight(), stages.NetWeight(), stages.WeightUomCode(), fileFlag));
        if (const auto background = GradeFileBackground(fileFlag))
            list.SetRowBackground(row, *background);
        // The item data is the stage key, which GradePicked passes to the print parameters screen.
        list.SetRowItemData(row, stages.PrizedHeaderStageId());
        stages.MoveNext();
    }
    // The caption uses the number of stages the run has.
    ui->lblRunDetails->setText(RunDetailsCaption(stages.RecordCount()));
    busy.Release();
    UpdateButtons();
}

void frmPrintMain::GradePicked() {
    if (ui->fplGrades->SelectedCount() != 1)
        return;
    ScreenParms parms;
    // Id1 is the picked stage's key. The run and the grade are restored once the screen closes.
    parms.Id1 = GetSelectedItemData(ui->fplGrades);
    parms.Text1 = QStringLiteral("RESTRICTED");
    OpenScreen<frmPrintParms>(parms, AfterScreen::RestoreRunAndGrade);
}

void frmPrintMain::PrintStemGradeList() {
    if (!m_prizingRun || m_prizingRun->RecordCount() == 0)
        return;
    ProductionRun run;
    // The same criteria loads the run as a ProductionRun record for the id, grade, date and shift
    // that the stem list needs.
    run.LoadWhere(PrizingRunCriteria(m_prizingRun->ProductionRunId()));
    ScreenParms parms;
    parms.Id1 = run.ProductionRunId();
    parms.Text1 = StemListTitle(run.RunGradeCode(), run.RunDate(), run.ShiftNumber());
    OpenScreen<frmPrintStemList>(parms, AfterScreen::RebuildRunList);
}

void frmPrintMain::PrintOtherGrade() {
    // The timer waits while the modal lookup is open and restarts when this scope ends, unless the
    // board has closed.
    const RefreshPause pause(*this);
    const ScreenParms chosen = OpenModalScreen<frmGradeLookup>(ScreenParms(), this);
    // Only a confirmed choice opens the print parameters, with the chosen key as Id1, and only
    // while the board is still open.
    if (chosen.Result == kResultConfirmed && m_prizingRun) {
        ScreenParms parms;
        parms.Id1 = chosen.ResultId;
        OpenScreen<frmPrintParms>(parms, AfterScreen::RestoreRunAndGrade);
    }
    PutScreenParms(ScreenParms(), 0);  // no parameters left behind
}

void frmPrintMain::ScanTest() {
    OpenScreen<frmPrizingLabelTest>(ScreenParms(), AfterScreen::RebuildRunList);
}

void frmPrintMain::PlanRuns() {
    OpenScreen<frmRunPlanning>(ScreenParms(), AfterScreen::RestoreRunAndGrade);
}

template <class Change>
void frmPrintMain::ChangePickedRun(const QString& question, Change change) {
    // The position is taken before the question, so the board comes back to the run and grade that
    // were shown when the command was chosen.
    const BoardPosition position = CurrentPosition();
    const QString title = QStringLiteral("Prizing");
    if (MessageBox::Show(question, MsgButtons::YesNo, MsgIcon::Question, title, this) !=
        MsgAnswer::Yes)
        return;
    User* user = Session::instance().CurrentUser();
    const PlanAnswer answer =
        change(m_prizingRun->ProductionRunId(), user ? user->UserName() : QString());
    // A refusal is shown, but the board is restored in either case.
    if (!answer.Done())
        MessageBox::Show(answer.refusal, MsgButtons::Ok, MsgIcon::Exclamation, title, this);
    RestoreBoard(position.runKey, position.gradeIndex);
    // Back on the run: its record as it is now, so the commands follow its new status.
    MultiColumnList& runs = *ui->fplRun;
    // RestoreBoard reselects the row but does not reload the record. When the run is no longer
    // listed, it picks the first run instead, and RunPicked has already loaded that one.
    if (runs.SelectedCount() == 1 && GetSelectedItemData(&runs) == position.runKey) {
        m_prizingRun->LoadWhere(PrizingRunCriteria(position.runKey));
        m_runOpen = IsOpenRunText(runs.RowText(runs.SelectedIndex()));
        UpdateButtons();
    }
}

void frmPrintMain::StartPrizing() {
    // Nothing happens when no run is loaded; ChangePickedRun depends on this check.
    if (!m_prizingRun || m_prizingRun->RecordCount() == 0)
        return;
    ChangePickedRun(
        QStringLiteral("Start Prizing This Run (%1) At This Station?").arg(RunName(*m_prizingRun)),
        [](int runId, const QString& userName) {
            // Only starting the run records the station; FinishPrizing takes the run and the user
            // alone.
            return RunPlanning::StartPrizing(runId, userName, Session::instance().StationID);
        });
}

void frmPrintMain::FinishPrizing() {
    if (!m_prizingRun || m_prizingRun->RecordCount() == 0)
        return;
    ChangePickedRun(QStringLiteral("Is This Run (%1) Done?").arg(RunName(*m_prizingRun)),
                    [](int runId, const QString& userName) {
                        return RunPlanning::FinishPrizing(runId, userName);
                    });
}

// Screens register with the board; these three calls pass the scan contract on to its ScannerPort
// unchanged.
void frmPrintMain::RegisterForm(ScanReceiver& screen) {
    m_scanner->RegisterForm(screen);
}

void frmPrintMain::unRegisterForm(ScanReceiver& screen) {
    m_scanner->unRegisterForm(screen);
}

void frmPrintMain::BroadcastSerial(const QString& sScan, const QString& sWt) {
    m_scanner->BroadcastSerial(sScan, sWt);
}

void frmPrintMain::RestoreBoard(int runKey, int gradeIndex) {
    PopulateRuns();
    MultiColumnList& runs = *ui->fplRun;
    const int runRow = FindItemDataIndex(&runs, runKey);
    // There are three outcomes: the run is found and its grades are reselected, the run is gone
    // and the first run is picked, or the list is empty and the grades are cleared.
    if (runRow >= 0) {
        runs.SelectRow(runRow);
        PopulateGrades(runKey);
        MultiColumnList& grades = *ui->fplGrades;
        // A grade index outside the rebuilt list becomes -1; for example index 4 with three grade
        // rows gives -1.
        grades.SelectRow(gradeIndex >= 0 && gradeIndex < grades.RowCount() ? gradeIndex : -1);
        UpdateButtons();
    } else if (runs.RowCount() > 0) {
        PickFirstRun();
    } else {
        ui->fplGrades->ClearRows();
        UpdateButtons();
    }
}

frmPrintMain::RefreshPause::RefreshPause(frmPrintMain& board) : m_board(board) {
    // This holds for one scope: the constructor stops the timer and the destructor restarts it.
    m_board.tmrRefresh->stop();
}

frmPrintMain::RefreshPause::~RefreshPause() {
    if (m_board.m_prizingRun)  // the board is still open
        m_board.tmrRefresh->start();
}

// The grades listed belong to the run of the last pick, also when the run list has been
// rebuilt since without a selected row, or the arrow keys moved its selection.
frmPrintMain::BoardPosition frmPrintMain::CurrentPosition() const {
    BoardPosition position;
    if (m_prizingRun && m_prizingRun->RecordCount() > 0)
        position.runKey = m_prizingRun->ProductionRunId();
    else
        position.runKey = GetSelectedItemData(ui->fplRun);
    position.gradeIndex = ui->fplGrades->SelectedIndex();
    return position;
}

void frmPrintMain::AfterScreenClosed(AfterScreen after, const BoardPosition& position) {
    if (!m_prizingRun)  // the board closed while the screen was open
        return;
    switch (after) {
        case AfterScreen::RestoreRunAndGrade:
            RestoreBoard(position.runKey, position.gradeIndex);
            break;
        // Only the run list is rebuilt; the grades and m_prizingRun stay as they were.
        case AfterScreen::RebuildRunList:
            PopulateRuns();
            break;
    }
}

void frmPrintMain::tmrRefresh_Timer() {
    // Ticks with count 0 and 1 only count up; the tick with count 2 resets it and rebuilds, so one
    // rebuild comes every three ticks.
    if (m_tickCount < TicksPerRebuild - 1) {
        ++m_tickCount;
        return;
    }
    m_tickCount = 0;
    PopulateRuns();
    // Unlike RefreshBoard, an empty list leaves the grades as they were.
    if (ui->fplRun->RowCount() > 0) {
        ui->fplRun->setFocus();
        PickFirstRun();
    }
}

void frmPrintMain::closeEvent(QCloseEvent* event) {
    tmrRefresh->stop();
    // It runs before m_prizingRun is reset. With no screen registered, the port's waiting scans
    // are dropped too.
    m_scanner->CloseScannerPort();
    // Resetting this record marks the board closed for the timer, RefreshPause and
    // AfterScreenClosed.
    m_prizingRun.reset();
    m_gradeStages.reset();
    // A designer still open is closed without saving before the program ends.
    CloseLabelDesigner();
    event->accept();
    emit BoardClosed();
}
