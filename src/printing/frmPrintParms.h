#pragma once

#include <QDialog>

#include <functional>
#include <memory>

struct CasePrintEntries;
struct CasePrintTarget;
class CasePrintRun;
enum class CasePrintOutcome;
class Grade;
class PrizedHeader;
class PrizedHeaderStage;
class PrizingRun;
class QLineEdit;
class StageCaseSummary;

namespace Ui {
class frmPrintParms;
}

// The print parameters screen: the operator prints the case labels of one grade from it.
// It shows the grade's label data, the state of the run that packs it and the print values
// (case profile, printer, date packed, copies, start case, how many, end case), and it
// saves the grade's label data (format file, first case number of the season).
//
// Opened modally with entry 0 of the screen parameter table holding Text1 "RESTRICTED" (any
// letter case) and Id1 = the PrizedHeaderStageId of a grade stage: run mode, the grade is
// that of the stage and cannot be changed. Any other Text1 with Id1 = a GradeId: free mode,
// where the grade lookup button picks another grade.
// Nothing is handed back. Closing with unsaved label data asks whether to save it.
class frmPrintParms : public QDialog {
    Q_OBJECT
public:
    explicit frmPrintParms(QWidget* parent = nullptr);
    ~frmPrintParms() override;

    bool RunMode() const { return m_runMode; }
    // The grade shown (its current row; loaded on opening, and again by the grade lookup).
    Grade& CurrentGrade() { return *m_grade; }

    // Fills the grade part, the run state, the choice lists and the initial print values
    // from the records (again after the grade changed).
    void ShowGradeAndStatus();
    // The initial Copies and Start Case.
    void InitCaseFields();
    // Rebuilds the case profile list of the grade ("SELECT" first when it has several) and
    // selects its first row. The profile id (of the stage) does not change what is listed.
    void PopulateContainerProfiles(int containerProfileId);
    // Rebuilds the printer list; the default printer is selected (else the first row).
    void PopulatePrinters();
    // Reads the grade's retag record of this station.
    void LoadStationRetag();
    // Applies the enable and show rules (PrintParmsRules.h).
    void RefreshControls();

    void done(int result) override;

private:
    void Form_Load();
    void Form_Unload();
    // Unsaved label data of the grade: "Save Changes?", and saved on Yes.
    void AskToSaveChanges();
    void ShowStemLabelCommand();
    void cmdGradeLookup_Click();
    void cmdBarTender_Click();
    void cmdAdd_Click();
    void ShowRunStatus();
    void ConnectHandlers();

    void EndCase();
    void FirstCaseNumber();
    void LastPrizedCase();
    void LabelDataChanged(QLineEdit* box, const QString& column, const QString& gradeValue);
    void cmdSet_Click();
    void cmdSave_Click();
    void cmdBrowse_Click();
    void cmdPrint_Click();
    void cmdSample_Click();
    void RunCasePrint(const std::function<CasePrintOutcome(CasePrintRun&)>& command);
    void cmdStemLabel_Click();
    CasePrintTarget PrintTarget() const;
    CasePrintEntries PrintEntries() const;

    std::unique_ptr<Ui::frmPrintParms> ui;

    std::unique_ptr<Grade> m_grade;
    std::unique_ptr<PrizedHeaderStage> m_stage;
    std::unique_ptr<PrizedHeader> m_header;
    std::unique_ptr<StageCaseSummary> m_stageCases;
    std::unique_ptr<PrizingRun> m_run;

    bool m_runMode = false;
    bool m_stationRetagFound = false;
    int m_stationLastRetag = 0;
    bool m_startCaseNote = false;
    bool m_filling = false;   // the screen itself is filling the grade's boxes
    bool m_unloaded = false;  // the unload steps ran
};
