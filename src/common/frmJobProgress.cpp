#include "frmJobProgress.h"

#include "ui_frmJobProgress.h"

#include "FormServices.h"
#include "InputBlock.h"

#include <QApplication>
#include <QCursor>
#include <QTimer>

#include <limits>

namespace {

// "0:07.3", "12:40.0", "1:02:03.5": the time since the job began, to a tenth of a second.
QString ElapsedText(qint64 ms) {
    const qint64 tenths = ms / 100;
    const qint64 seconds = tenths / 10;
    QString text = QStringLiteral("%1.%2").arg(seconds % 60, 2, 10, QChar(u'0')).arg(tenths % 10);
    if (seconds >= 3600) {
        return QStringLiteral("%1:%2:")
                   .arg(seconds / 3600)
                   .arg(seconds / 60 % 60, 2, 10, QChar(u'0')) +
               text;
    }
    return QStringLiteral("%1:").arg(seconds / 60) + text;
}

}  // namespace

frmJobProgress::frmJobProgress(QWidget* screen, const QString& what, const QString& unit)
    : QDialog(screen), ui(std::make_unique<Ui::frmJobProgress>()), m_unit(unit) {
    ui->setupUi(this);
    setWindowModality(Qt::WindowModal);
    ui->lblWhat->setText(what);
    ShowCounts(0, 0);
    m_clock = new QTimer(this);
    m_clock->setInterval(kElapsedEveryMs);
    connect(m_clock, &QTimer::timeout, this, &frmJobProgress::ShowElapsed);
    connect(ui->cmdCancel, &QPushButton::clicked, this, &frmJobProgress::RequestCancel);
}

frmJobProgress::~frmJobProgress() = default;

void frmJobProgress::Run() {
    // The screens shown now take no input until the job has ended; this window, shown
    // later, does.
    const InputBlock block;
    m_elapsed.start();
    m_clock->start();
    QTimer::singleShot(kShowAfterMs, this, &frmJobProgress::Appear);
    if (!m_finished)
        m_loop.exec();
    m_clock->stop();
    if (isVisible()) {
        hide();
        if (BusyCount() > 0 && QApplication::overrideCursor())
            QApplication::changeOverrideCursor(QCursor(Qt::WaitCursor));
    }
}

void frmJobProgress::Finish() {
    m_finished = true;
    m_loop.quit();
}

void frmJobProgress::ShowCounts(qint64 done, qint64 total) {
    if (total <= 0) {
        ui->prgDrawn->setRange(0, 0);  // busy: the count is not known yet
        ui->lblCount->setText(done > 0 ? QStringLiteral("%1 %2 Drawn").arg(done).arg(m_unit)
                                       : QStringLiteral("Starting The Label Program..."));
        return;
    }
    // The bar counts in thousandths, whatever the job's size.
    ui->prgDrawn->setRange(0, 1000);
    ui->prgDrawn->setValue(static_cast<int>(std::min(done, total) * 1000 / total));
    ui->lblCount->setText(QStringLiteral("%1 Of %2 %3 Drawn").arg(done).arg(total).arg(m_unit));
}

void frmJobProgress::reject() {
    RequestCancel();
}

void frmJobProgress::Appear() {
    if (m_finished)
        return;
    CenterForm(this);
    show();
    ShowElapsed();
    // The screen's busy pointer gives way to the arrow while Cancel can be pressed.
    if (QApplication::overrideCursor())
        QApplication::changeOverrideCursor(QCursor(Qt::ArrowCursor));
}

// The clock goes on while the job runs: a window whose clock stands still is one that no
// longer repaints.
void frmJobProgress::ShowElapsed() {
    ui->lblElapsed->setText(QStringLiteral("Elapsed: ") + ElapsedText(m_elapsed.elapsed()));
}

void frmJobProgress::RequestCancel() {
    if (m_finished || m_cancelRequested)
        return;
    m_cancelRequested = true;
    ui->cmdCancel->setEnabled(false);
    ui->lblCount->setText(QStringLiteral("Cancelling..."));
    emit cancelRequested();
}
