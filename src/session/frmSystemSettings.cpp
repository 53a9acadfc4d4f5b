#include "frmSystemSettings.h"

#include "ui_frmSystemSettings.h"

#include "EventGuard.h"
#include "FormServices.h"
#include "LoginSettings.h"

#include <QKeyEvent>

frmSystemSettings::frmSystemSettings(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::frmSystemSettings>()) {
    ui->setupUi(this);
    InstallSelectAllOnFocus(ui->txtServer);
    InstallSelectAllOnFocus(ui->txtDatabase);
    connect(ui->cmdOk, &QPushButton::clicked, this,
            [this] { Guarded(this, [this] { cmdOk_Click(); }); });
    connect(ui->cmdCancel, &QPushButton::clicked, this,
            [this] { Guarded(this, [this] { cmdCancel_Click(); }); });
    Guarded(this, [this] { Form_Load(); });
}

frmSystemSettings::~frmSystemSettings() = default;

void frmSystemSettings::Form_Load() {
    adjustSize();
    CenterForm(this);
    ui->txtServer->setText(ReadSettingText(QStringLiteral("Server")));
    ui->txtDatabase->setText(ReadSettingText(QStringLiteral("Database")));
}

void frmSystemSettings::cmdOk_Click() {
    SaveSettingText(QStringLiteral("Server"), ui->txtServer->text());
    SaveSettingText(QStringLiteral("Database"), ui->txtDatabase->text());
    ScreenParms parms;
    ClearScreenParms(parms);
    parms.Result = kResultConfirmed;
    PutScreenParms(parms, 0);
    accept();
}

void frmSystemSettings::cmdCancel_Click() {
    ScreenParms parms;
    ClearScreenParms(parms);
    parms.Result = kResultCancelled;
    PutScreenParms(parms, 0);
    reject();
}

// Escape presses Cancel (a plain dialog would only reject, answering nothing).
void frmSystemSettings::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        ui->cmdCancel->click();
        return;
    }
    QDialog::keyPressEvent(event);
}
