/*
 * Shows the check of scanned case labels on a screen. On load it creates one ScanVerification for
 * the station and user, then registers with the nearest scan registry among its parents. The
 * registry then hands each scan to SerialDispatch, which shows the raw text, runs Verify and fills
 * the fields and the answer line from the verdict. Form_Unload drops the checker and unregisters.
 * It is reached from done() and again from the destructor, so it must tolerate a second call.
 */
#include "frmPrizingLabelTest.h"

#include "ui_frmPrizingLabelTest.h"

#include "Beep.h"
#include "EventGuard.h"
#include "FormServices.h"
#include "ScanText.h"
#include "ScanVerification.h"
#include "Session.h"
#include "User.h"

#include <QColor>
#include <QPalette>

namespace {

const QColor Black(0, 0, 0);
const QColor Red(255, 0, 0);

}  // namespace

frmPrizingLabelTest::frmPrizingLabelTest(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::frmPrizingLabelTest>()) {
    ui->setupUi(this);
    // Escape acts as the Close button.
    InstallEscapeButton(this, ui->cmdClose);
    ConnectGuarded(ui->cmdClose, &QPushButton::clicked, this, [this] { close(); });
    ConnectGuarded(ui->Command1, &QPushButton::clicked, this, &frmPrizingLabelTest::Command1_Click);
    Guarded(this, [this] { Form_Load(); });
}

frmPrizingLabelTest::~frmPrizingLabelTest() {
    // A screen deleted without being closed still leaves the board.
    Guarded(nullptr, [this] { Form_Unload(); });
}

void frmPrizingLabelTest::Form_Load() {
    CenterForm(this);
    const Session& session = Session::instance();
    const User* user = session.CurrentUser();
    // The record sets first: registering may show a station message, and a scan may be
    // handed over while it is open.
    m_check = std::make_unique<ScanVerification>(session.StationID, user ? user->UserId() : 0);
    // The registry stays null for a screen opened without the run board; such a screen only checks
    // the sample barcode.
    m_registry = FindScanRegistry(this);
    if (m_registry)
        m_registry->RegisterForm(*this);
}

void frmPrizingLabelTest::Form_Unload() {
    // The checker goes first, so any scan handed over during unregistering is dropped by
    // SerialDispatch.
    m_check.reset();
    // The registry is cleared as it is read. Unregistering then happens once, though done() and
    // the destructor both unload.
    if (ScanRegistry* registry = std::exchange(m_registry, nullptr))
        registry->unRegisterForm(*this);
}

void frmPrizingLabelTest::done(int result) {
    // The screen leaves the board before the dialog closes.
    Guarded(this, [this] { Form_Unload(); });
    QDialog::done(result);
}

void frmPrizingLabelTest::ClearScanFields() {
    ui->txtYear->clear();
    ui->txtGrade->clear();
    ui->txtCase->clear();
    ui->txtNet->clear();
    ui->txtCompany->clear();
    ui->txtLotPO->clear();
    ui->txtBatchNo->clear();
    ui->lblResults->clear();
}

int frmPrizingLabelTest::BarcodeFormat() const {
    return m_check ? m_check->BarcodeFormat() : 0;
}

void frmPrizingLabelTest::SerialDispatch(const QString& sScan, const QString& /*sWt*/) {
    if (!m_check)  // closed
        return;
    // An empty scan only beeps. Nothing is cleared, checked or logged.
    if (sScan.isEmpty()) {
        Platform::Beep();
        return;
    }
    ClearScanFields();
    ui->txtScanned->setText(VisibleControls(sScan));
    ui->txtScanned->setCursorPosition(0);
    // The answer line is reset to black before Verify. If Verify throws, the screen is left
    // cleared with the scanned text shown.
    SetResultColour(Black);
    ShowVerdict(m_check->Verify(sScan));
    // Every scan that is not empty beeps after its verdict, whether it passed or failed.
    Platform::Beep();
}

void frmPrizingLabelTest::ShowVerdict(const ScanVerdict& v) {
    ui->txtCompany->setText(v.company);
    ui->txtYear->setText(v.year);
    ui->txtGrade->setText(v.grade);
    ui->txtLotPO->setText(v.lotPo);
    ui->txtCase->setText(v.caseNumber);
    ui->txtNet->setText(v.net);
    ui->txtBatchNo->setText(v.batchNo);
    SetResultColour(v.red ? Red : Black);
    ui->lblResults->setText(v.result);
}

void frmPrizingLabelTest::SetResultColour(const QColor& colour) {
    QPalette palette = ui->lblResults->palette();
    palette.setColor(QPalette::WindowText, colour);
    ui->lblResults->setPalette(palette);
}

void frmPrizingLabelTest::Command1_Click() {
    // The sample goes through the same path as a real scan, so it is verified and logged like one.
    SerialDispatch(ScanVerification::SampleBarcode, QString());
}
