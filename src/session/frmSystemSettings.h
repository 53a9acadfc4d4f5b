#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class frmSystemSettings;
}

// The connection settings dialog: edits the stored server and database. Answers through
// entry 0 of the screen parameter table: Result 1 after OK, 2 after Cancel; closing the
// window by other means leaves the table untouched.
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
