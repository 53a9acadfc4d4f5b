#pragma once

#include "RunPlan.h"

#include <QDialog>
#include <QHash>

#include <memory>

namespace Ui {
class frmRunPlanning;
}

// "Run Planning": the office plans the runs. The list shows the runs from a date (today
// when the screen opens), newest plan first; the run picked is shown below with its
// grades, for the office to change and save in one transaction (RunPlanning, RunPlan.h).
// Opened modally from the board's "Plan &Runs" (right "Can Plan Runs"); answers nothing.
class frmRunPlanning : public QDialog {
    Q_OBJECT
public:
    explicit frmRunPlanning(QWidget* parent = nullptr);
    ~frmRunPlanning() override;

    // Rebuilds the run list from the "Runs From" date and selects the run with that key
    // (none when it is not listed).
    void PopulateRuns(int selectRunId = 0);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void Form_Load();
    void RunPicked();
    void cmdNew_Click();
    void cmdDelete_Click();
    void cmdSave_Click();
    void cmdReopen_Click();
    void cmdCustomer_Click();
    void cmdAddGrade_Click();
    void cmdRemoveGrade_Click();
    void MoveGrade(int step);

    // Shows a run in the boxes with the grade row `gradeRow` selected (-1: its first grade).
    void ShowPlan(const RunPlan& plan, int gradeRow = -1);
    // Rebuilds the grades list with that row selected; the grade boxes show it unless they
    // are the ones being typed into (showGrade false).
    void PopulateGrades(int selectRow, bool showGrade = true);
    void ShowGrade();
    void TakeRunBoxes();
    void TakeGradeBoxes();
    void UpdateControls();
    void MarkChanged();
    // Unsaved changes: asks whether to save them. False when the office cancels, or the
    // save was refused (the run stays on screen).
    bool SettleChanges();
    bool SaveShownRun();
    QString ProfileText(int profileId) const;
    void Refuse(const QString& words);

    std::unique_ptr<Ui::frmRunPlanning> ui;
    RunPlan m_plan;
    QString m_storedStatus;  // the run's status as loaded or saved (the box may hold another)
    QHash<int, QString> m_profileTexts;  // every case profile's weights, by id
    bool m_changed = false;
    bool m_filling = false;  // the boxes are being filled: their signals change nothing
};
