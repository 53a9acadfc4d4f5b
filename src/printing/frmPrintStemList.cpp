/*
 * Holds the stem list screen: loading reads the run, case profile and grade ids once from entry 0
 * of the screen parameter table and fills the printer list. Printing builds one label job for the
 * whole run or for one grade, runs it and reports a failed job with its reason.
 */
#include "frmPrintStemList.h"

#include "ui_frmPrintStemList.h"

#include "ContainerProfile.h"
#include "EventGuard.h"
#include "FormServices.h"
#include "LabelJob.h"
#include "LabelQueries.h"
#include "MessageBox.h"
#include "Printers.h"
#include "ProductionSettings.h"
#include "RunLabelJob.h"
#include "Session.h"

#include <optional>

namespace {

// What the operator reads when the labels did not print: the fact, then the reason in the
// dispatcher's (or the job runner's) own words.
QString NotPrintedMessage(const QString& reason) {
    // Only the first letter is raised, so a reason such as "printer offline" shows as "Printer
    // offline"; an empty reason leaves the fact alone after the blank line.
    QString why = reason;
    if (!why.isEmpty()) {
        why[0] = why[0].toUpper();
    }
    return QStringLiteral("The Stem Grade Labels Were Not Printed!\n\n") + why;
}

}  // namespace

frmPrintStemList::frmPrintStemList(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::frmPrintStemList>()) {
    ui->setupUi(this);
    InstallEscapeButton(this, ui->cmdClose);
    ConnectGuarded(ui->cmdPrint, &QPushButton::clicked, this, &frmPrintStemList::PrintStemLabels);
    ConnectGuarded(ui->cmdClose, &QPushButton::clicked, this, [this] { close(); });
    Guarded(this, [this] { Form_Load(); });
}

frmPrintStemList::~frmPrintStemList() = default;

void frmPrintStemList::Form_Load() {
    ScreenParms parms;
    GetScreenParms(parms, 0);
    // Id3 is read only in one-grade mode, so otherwise m_gradeId stays 0 and is never used.
    m_singleGrade = parms.Id2 > 0;
    if (m_singleGrade) {
        m_containerProfileId = parms.Id2;
        m_gradeId = parms.Id3;
    }
    ui->lblRunInfo->setText(parms.Text1);
    m_runId = parms.Id1;
    PopulatePrinters();
    // Runs after the list is filled, since "&Go!" depends on its row count.
    RefreshControls();
    // Sized once the title is in: a long one wraps and needs the height of its lines.
    adjustSize();
    CenterForm(this);
}

void frmPrintStemList::PopulatePrinters() {
    Printers::FillList(ui->cboPrinters);
}

void frmPrintStemList::RefreshControls() {
    ui->cmdPrint->setEnabled(ui->cboPrinters->count() > 0);
}

void frmPrintStemList::PrintStemLabels() {
    BusyScope busy;
    ProductionSettings settings;
    settings.LoadWhere(QStringLiteral("ProductionSettingsId <> -1"));

    // Left empty for the whole-run list, so the query covers every stem grade of the run and the
    // label gets no weight options.
    std::optional<int> grade;
    QString weightOptions;
    if (m_singleGrade) {
        ContainerProfile profile;
        profile.LoadWhere(QStringLiteral("ContainerProfileId = ") +
                          QString::number(m_containerProfileId));
        if (profile.RecordCount() == 0) {
            // Without its profile the label would show weights of 000.0: print nothing.
            busy.Release();
            MessageBox::Show(QStringLiteral("The Case Profile Of This Grade Was Not Found!"),
                             MsgButtons::Ok, MsgIcon::Exclamation, QString(), this);
            return;
        }
        grade = m_gradeId;
        weightOptions =
            BuildWeightOptions(profile.GrossWeight(), profile.TareWeight(), profile.NetWeight());
    }
    const LabelJob job = MakeStemListJob(
        settings.LabelFolder(), Session::instance().LabelDataSource, ui->cboPrinters->currentText(),
        BuildStemGradeQuery(m_runId, grade), weightOptions);
    const LabelJobResult result = RunLabelJob(job);
    // Released before the message box, so the operator does not answer it under the busy state.
    BringWindowToFront(window());
    busy.Release();
    if (!result.printed) {
        MessageBox::Show(NotPrintedMessage(result.reason), MsgButtons::Ok, MsgIcon::Exclamation,
                         QString(), this);
    }
}
