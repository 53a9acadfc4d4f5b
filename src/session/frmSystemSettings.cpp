/*
 * Lets the operator edit the stored server and database, and tells them once per run when saving
 * fails. Form_Load fills the boxes through ReadSettingText, so values kept in memory after a
 * failed save appear again. OK saves both values, warns if either was not stored, answers through
 * the screen table and closes.
 */
#include "frmSystemSettings.h"

#include "ui_frmSystemSettings.h"

#include "EventGuard.h"
#include "FormServices.h"
#include "LoginSettings.h"
#include "MessageBox.h"

void TellSettingsNotSaved(QWidget* parent) {
    // Later calls return at once, so the operator sees this message at most once per run.
    if (!TakeSettingsNotSavedNotice())
        return;
    MessageBox::Show(SettingsNotSavedMessage(), MsgButtons::Ok, MsgIcon::Exclamation,
                     kSettingsNotSavedTitle, parent);
}

frmSystemSettings::frmSystemSettings(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::frmSystemSettings>()) {
    ui->setupUi(this);
    InstallSelectAllOnFocus(ui->txtServer);
    InstallSelectAllOnFocus(ui->txtDatabase);
    InstallEscapeButton(this, ui->cmdCancel);
    ConnectGuarded(ui->cmdOk, &QPushButton::clicked, this, &frmSystemSettings::cmdOk_Click);
    ConnectGuarded(ui->cmdCancel, &QPushButton::clicked, this, &frmSystemSettings::cmdCancel_Click);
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
    // Each save is stored in its own variable first, so the database is still saved when the
    // server save fails, and one notice covers both.
    const bool serverSaved = SaveSettingText(QStringLiteral("Server"), ui->txtServer->text());
    const bool databaseSaved = SaveSettingText(QStringLiteral("Database"), ui->txtDatabase->text());
    if (!serverSaved || !databaseSaved)
        TellSettingsNotSaved(this);
    // The answer is recorded before accept closes the dialog, so the caller reads Result 1.
    AnswerScreen(kResultConfirmed);
    accept();
}

void frmSystemSettings::cmdCancel_Click() {
    AnswerScreen(kResultCancelled);
    reject();
}
