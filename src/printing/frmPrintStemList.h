#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class frmPrintStemList;
}

// The stem and by-product label list: prints, with one label job, the labels of all stem
// and by-product grades of a production run, or of one such grade packed in one case
// profile (its weights then go on the label too). The opener puts the parameters into
// entry 0 of the screen parameter table, which the screen reads once while it loads and
// never writes:
//   Id1    the run's ProductionRunId;
//   Id2    a ContainerProfileId; above 0 selects the one-grade list with its weights;
//   Id3    the grade's GradeId (one-grade list only);
//   Text1  the title shown above the printers.
// The operator picks a printer and presses "&Go!"; the screen stays open afterwards.
class frmPrintStemList : public QDialog {
    Q_OBJECT
public:
    explicit frmPrintStemList(QWidget* parent = nullptr);
    ~frmPrintStemList() override;

    // Rebuilds the printer list and selects the default printer (the first row when the
    // default is not listed).
    void PopulatePrinters();
    // "&Go!" is enabled exactly when there is a printer to print on.
    void RefreshControls();
    // Composes the stem list job for the selected printer and runs it beside the screen,
    // with the progress window, and records it in the job log; a job that did not print is
    // told to the operator with the reason (also one the operator cancelled).
    void PrintStemLabels();

private:
    void Form_Load();

    std::unique_ptr<Ui::frmPrintStemList> ui;

    int m_runId = 0;
    bool m_singleGrade = false;
    int m_containerProfileId = 0;
    int m_gradeId = 0;
};
