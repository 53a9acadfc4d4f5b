#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class frmSystemSettings;
}

// Says once per run, in a message box on `parent`, that the settings file cannot be saved
// and that what was typed is used until the program ends; later calls show nothing.
void TellSettingsNotSaved(QWidget* parent);

// The connection settings dialog: edits the stored server and database. Answers through
// entry 0 of the screen parameter table: Result 1 after OK, 2 after Cancel; closing the
// window by other means leaves the table untouched. Settings that cannot be saved are
// used for this run, and the operator is told so (TellSettingsNotSaved).
class frmSystemSettings : public QDialog {
    Q_OBJECT
public:
    explicit frmSystemSettings(QWidget* parent = nullptr);
    ~frmSystemSettings() override;

private:
    void Form_Load();
    void cmdOk_Click();
    void cmdCancel_Click();

    std::unique_ptr<Ui::frmSystemSettings> ui;
};
