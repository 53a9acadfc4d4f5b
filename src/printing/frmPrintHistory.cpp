/*
 * Shows one grade's label jobs from the job log in a list, with the chosen job's detail below.
 * Form_Load reads the grade id and code from screen parameter entry 0 and loads up to
 * kMostJobsShown jobs. It adds one row per record in record order, tagged with the log id.
 * ShowDetail then finds a row's record by walking the same record set from its start.
 */
#include "frmPrintHistory.h"

#include "ui_frmPrintHistory.h"

#include "EventGuard.h"
#include "FormServices.h"
#include "LabelJobLog.h"
#include "PrintHistoryRows.h"

frmPrintHistory::frmPrintHistory(QWidget* parent)
    : QDialog(parent),
      ui(std::make_unique<Ui::frmPrintHistory>()),
      m_jobs(std::make_unique<LabelJobLog>()) {
    ui->setupUi(this);
    // Seven width weights, one per column, for the headings PrintHistoryHeadings gives.
    ui->fplJobs->SetColumns(PrintHistoryHeadings(), {1.5, 0.8, 0.9, 1.3, 1.3, 0.6, 1.2});
    InstallEscapeButton(this, ui->cmdClose);
    ConnectGuarded(ui->cmdClose, &QPushButton::clicked, this, [this] { close(); });
    connect(ui->fplJobs, &MultiColumnList::rowClicked, this,
            [this](int row) { Guarded(this, [this, row] { ShowDetail(row); }); });
    Guarded(this, [this] { Form_Load(); });
}

frmPrintHistory::~frmPrintHistory() = default;

void frmPrintHistory::Form_Load() {
    ScreenParms parms;
    GetScreenParms(parms, 0);
    const BusyScope busy;
    m_jobs->LoadGradeHistory(parms.Id1, kMostJobsShown);
    QString title = QStringLiteral("Label Jobs Of ") + parms.Text1;
    // With no jobs the title ends ": None Yet". A load that reaches the limit of 1000 is titled as
    // the newest 1000, even when exactly 1000 exist.
    if (m_jobs->RecordCount() == 0)
        title += QStringLiteral(": None Yet");
    else if (m_jobs->RecordCount() >= kMostJobsShown)
        title += QStringLiteral(" (The Newest %1)").arg(kMostJobsShown);
    ui->lblGrade->setText(title);
    MultiColumnList& list = *ui->fplJobs;
    for (m_jobs->MoveFirst(); !m_jobs->EndOfSet(); m_jobs->MoveNext()) {
        const PrintHistoryJob job = CurrentHistoryJob(*m_jobs);
        const int row = list.AddRow(PrintHistoryRowText(job));
        list.SetRowItemData(row, m_jobs->LabelJobLogId());
        // An invalid colour means the job keeps the list's default background.
        if (const QColor colour = PrintHistoryRowColour(job); colour.isValid())
            list.SetRowBackground(row, colour);
    }
    // The first and newest job is selected, and its detail shown, without a click.
    if (list.RowCount() > 0) {
        list.SelectRow(0);
        ShowDetail(0);
    }
    CenterForm(this);
}

void frmPrintHistory::ShowDetail(int row) {
    // The row number is used as a record position, which holds because rows were added one per
    // record in the same order. A row past the end shows an empty detail.
    m_jobs->MoveFirst();
    for (int i = 0; i < row && !m_jobs->EndOfSet(); ++i)
        m_jobs->MoveNext();
    ui->lblDetail->setText(m_jobs->EndOfSet() ? QString()
                                              : PrintHistoryDetail(CurrentHistoryJob(*m_jobs)));
}
