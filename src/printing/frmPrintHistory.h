#pragma once

#include <QDialog>

#include <memory>

class LabelJobLog;

namespace Ui {
class frmPrintHistory;
}

// The label jobs of one grade, newest first, from the job log: when, station, login,
// printer, cases, labels and result, with the PDF file or the reason of the selected job
// below the list. Opened from the print screen's History command with entry 0 of the
// screen parameter table holding Id1 = the GradeId and Text1 = the grade's code (the
// title). Hands nothing back.
class frmPrintHistory : public QDialog {
    Q_OBJECT
public:
    static constexpr int kMostJobsShown = 1000;

    explicit frmPrintHistory(QWidget* parent = nullptr);
    ~frmPrintHistory() override;

private:
    void Form_Load();
    void ShowDetail(int row);

    std::unique_ptr<Ui::frmPrintHistory> ui;
    std::unique_ptr<LabelJobLog> m_jobs;
};
