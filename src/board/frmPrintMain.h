#pragma once

#include "FormServices.h"
#include "ModalScreen.h"
#include "ScanReceiver.h"

#include <QTimer>
#include <QWidget>

#include <memory>

class PrizedHeaderStage;
class PrizingRun;
class ScannerPort;

namespace Ui {
class frmPrintMain;
}

// The prizing run board, the program's main window: the runs the office scheduled with
// their prizing status, the grades of the picked run, and a list that rebuilds itself on
// every third tick of its refresh timer. Closing the board ends the program. The board owns
// the station's scanner port: screens register with it for scans (ScanReceiver.h).
class frmPrintMain : public QWidget, public ScanRegistry {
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
    // Rebuilds the run list after a screen opened from the board has closed and goes back
    // to the run with that key and the grade row at that index. A run no longer listed
    // gives the first run; a grade index no longer in the list selects no grade.
    void RestoreBoard(int runKey, int gradeIndex);
    // Opens the print parameters of the selected grade row for its grade stage (a double
    // click on the row, or "&Zoom"); does nothing unless exactly one grade row is selected.
    void GradePicked();
    // "Print Stem Grade List": the stem and by-product labels of the current run.
    void PrintStemGradeList();
    // "&Print Other Grade": the grade lookup, then the print parameters of the grade chosen
    // (free mode); the board comes back to its run and grade row. A cancelled lookup leaves
    // the board as it was.
    void PrintOtherGrade();

    // What the board does once a screen it opened has closed.
    enum class AfterScreen {
        RestoreRunAndGrade,  // back on the run and grade row it was on (RestoreBoard)
        RebuildRunList,      // the run list rebuilt with no run selected (PopulateRuns)
    };
    // Opens a screen from the board: the refresh timer is off while the screen is open,
    // its parameters go in entry 0, and afterwards the board is rebuilt as `after` says
    // and the timer runs again. Returns the screen's answer (entry 0 as it left it).
    template <class Screen>
    ScreenParms OpenScreen(const ScreenParms& parms, AfterScreen after);

    // "&Scan Test": the scan verification screen, the run list rebuilt after it.
    void ScanTest();

    // "Plan &Runs" (right "Can Plan Runs"): Run Planning; the board comes back to its run.
    void PlanRuns();
    // "S&tart Prizing" and "&Finish Prizing" (right "Can Start Prizing"): the picked run,
    // released, starts prizing at this station; the picked run, prizing, is done. Each asks
    // first and tells a refusal; the board comes back to its run.
    void StartPrizing();
    void FinishPrizing();

    // The scan broadcast contract, kept by the scanner port (ScannerPort.h).
    void RegisterForm(ScanReceiver& screen) override;
    void unRegisterForm(ScanReceiver& screen) override;
    void BroadcastSerial(const QString& sScan, const QString& sWt);
    ScannerPort& Scanner() const { return *m_scanner; }

    bool RunOpen() const { return m_runOpen; }
    int TickCount() const { return m_tickCount; }
    // The run loaded by the last pick; null once the board has closed.
    PrizingRun* CurrentRun() const { return m_prizingRun.get(); }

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
    // The refresh timer off for one scope (a screen opened from the board); on again at
    // its end unless the board has closed meanwhile. The tick count is left as it is.
    class RefreshPause {
    public:
        explicit RefreshPause(frmPrintMain& board);
        ~RefreshPause();
        RefreshPause(const RefreshPause&) = delete;
        RefreshPause& operator=(const RefreshPause&) = delete;

    private:
        frmPrintMain& m_board;
    };

    // The run whose grades are listed and the selected grade row, to come back to.
    struct BoardPosition {
        int runKey = -1;
        int gradeIndex = -1;
    };
    BoardPosition CurrentPosition() const;
    void AfterScreenClosed(AfterScreen after, const BoardPosition& position);

    void LoadBoard();
    // Shows the commands of the rights the user holds (asked once, when the board opens).
    void ShowCommandsOfRights();
    // Moves the picked run on (StartPrizing, FinishPrizing) after the operator's yes.
    template <class Change>
    void ChangePickedRun(const QString& question, Change change);
    void PickFirstRun();

    std::unique_ptr<Ui::frmPrintMain> ui;

    std::unique_ptr<PrizingRun> m_prizingRun;
    std::unique_ptr<PrizedHeaderStage> m_gradeStages;
    ScannerPort* m_scanner = nullptr;  // a child of the board
    int m_tickCount = 0;               // 0 to 2
    bool m_runOpen = false;
};

template <class Screen>
ScreenParms frmPrintMain::OpenScreen(const ScreenParms& parms, AfterScreen after) {
    const BoardPosition position = CurrentPosition();
    RefreshPause pause(*this);
    const ScreenParms answer = OpenModalScreen<Screen>(parms, this);
    AfterScreenClosed(after, position);
    return answer;
}
