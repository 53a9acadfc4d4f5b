#pragma once

#include <QWidget>

#include <memory>

class PrizedHeaderStage;
class PrizingRun;
class QTimer;

namespace Ui {
class frmPrintMain;
}

// The prizing run board, the program's main window: the runs the office scheduled with
// their prizing status, the grades of the picked run, and a list that rebuilds itself on
// every third tick of its refresh timer. Closing the board ends the program.
class frmPrintMain : public QWidget {
    Q_OBJECT
public:
    explicit frmPrintMain(QWidget* parent = nullptr);
    ~frmPrintMain() override;

    // Rebuilds the run list with the chosen filter; no run is selected afterwards.
    void PopulateRuns();
    // PopulateRuns, then the first run is picked (or the grades list emptied).
    void RefreshBoard();
    // Reacts to the pick of a run row: the run-open flag, the run record, its grades.
    void RunPicked();
    void UpdateButtons();
    // Rebuilds the grades list and the run details caption for the run with that key.
    void PopulateGrades(int runKey);

    bool RunOpen() const { return runOpen_; }
    int TickCount() const { return tickCount_; }
    // The run loaded by the last pick; null once the board has closed.
    PrizingRun* CurrentRun() const { return prizingRun_.get(); }

    std::unique_ptr<Ui::frmPrintMain> ui;
    QTimer* tmrRefresh = nullptr;  // ticks every 60000 ms

public slots:
    // One tick of the refresh timer (tests call it directly).
    void tmrRefresh_Timer();

signals:
    // The board has closed: the program ends.
    void BoardClosed();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void LoadBoard();
    void PickFirstRun();

    std::unique_ptr<PrizingRun> prizingRun_;
    std::unique_ptr<PrizedHeaderStage> gradeStages_;
    int tickCount_ = 0;  // 0 to 2
    bool runOpen_ = false;
};
