#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class frmUserLogin;
}

// The login screen, the program's first window. Creating it is the start-up: it reads
// the command line of the Session and the settings store and fills its boxes.
class frmUserLogin : public QDialog {
    Q_OBJECT
public:
    explicit frmUserLogin(QWidget* parent = nullptr);
    ~frmUserLogin() override;

    // Fills the station code of the Session and the boxes from the command line and
    // the settings store (again after the connection settings were confirmed).
    void LoadLoginSettings();

signals:
    // The login completed: the session is filled and the run board is to be shown.
    void LoginSucceeded();
    // Close was pressed: the program ends at once.
    void CloseRequested();

private:
    void Form_Load();
    void ChangeConnection();
    void cmdLogin_Click();
    void cmdCancel_Click();

    std::unique_ptr<Ui::frmUserLogin> ui;
};
