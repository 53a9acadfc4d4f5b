#pragma once

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>

// One grade of a planned run: its grade stage (prizedheaderstage) as the office sets it,
// with what the plan reads alongside to judge it.
struct PlannedGrade {
    int stageId = 0;  // 0: not saved yet
    int gradeId = 0;
    int profileId = 0;  // the case profile the labels carry (0: none chosen)
    int copies = 1;     // labels per case
    bool included = true;
    QString shownGradeCode;  // the grade code the print screen shows; empty: the grade's own

    // Read, never saved:
    QString gradeCode;
    QString labelFormatFile;
    bool printsCaseLabels = true;  // its type's category is CASE, or it has none
    int cases = 0;                 // cases created for the stage: such a grade stays in its run
};

// A run as the office plans it: the run (productionrun) and its grades in their order.
struct RunPlan {
    int runId = 0;  // 0: a new run
    QDate runDate;
    int shift = 1;
    int sequence = 1;
    int companyId = 0;  // the customer
    QString customerCode;
    QString runGradeCode;
    QString packGradeCode;
    QString status = QStringLiteral("UN");
    // The change counter as loaded, and who changed the run last and when: a save or a
    // delete of a run changed since it was loaded is refused.
    int rowVersion = 0;
    QString changedBy;
    QDateTime changedTime;
    QVector<PlannedGrade> grades;
};

// What a change of a run came to: done, or refused with the words the office reads.
struct PlanAnswer {
    QString refusal;  // empty: done
    bool Done() const { return refusal.isEmpty(); }
};

// The office's changes to runs, each in one transaction on the process-wide connection.
// A refusal changes nothing. Failures of the database throw RecordError.
namespace RunPlanning {

// The run with its grades in their order; throws RecordError when there is no such run.
RunPlan Load(int runId);
// A new run on that date and shift with the next free sequence.
RunPlan NewRun(const QDate& runDate, int shift = 1);
// The sequence after the highest of the date and shift (1 for the first run).
int NextSequence(const QDate& runDate, int shift);
// A grade as it joins a run: its default case profile, one copy, included.
PlannedGrade GradeToAdd(int gradeId);

// The included grades that lack what printing needs (a case profile, and a label format for
// a grade that prints case labels: stem and by-product grades print on the stem list), one
// text each:
// "RBH-803-10 (No Label Format)", "JTI-X3F-11 (No Case Profile)".
QStringList MissingForPrinting(const RunPlan& plan);
// Why the grade cannot leave its run (it has cases); empty when it can.
QString RemovalRefusal(const PlannedGrade& grade);
// The run's grade counts, by run, for the runs from a date on.
QHash<int, int> GradeCounts(const QDate& from);
// Whether an included grade lacks what printing needs (MissingForPrinting names it).
bool LacksWhatPrintingNeeds(const PlannedGrade& grade);
// The status a plan is stored with: a pending run is MISSING! while something is missing.
QString StatusToStore(const RunPlan& plan);

// Saves the run and its grades. Refused: a run changed or deleted since it was loaded
// (naming who changed it and when), a run that is done, a date, shift or sequence out of
// range or taken by another run, a grade twice, a grade with cases left out, a release
// (or prizing) while a grade lacks what printing needs. Afterwards `plan` is as stored.
PlanAnswer Save(RunPlan& plan, const QString& userName, int stationId);
// Deletes the run and its grades. Refused: a run with cases, a run that is done, a run
// changed since it was loaded.
PlanAnswer Delete(const RunPlan& plan, const QString& userName);
// A run that is done, released again so it can be changed. Afterwards `plan` is as stored.
PlanAnswer Reopen(RunPlan& plan, const QString& userName);

// The line's supervisor at the board: a released run starts prizing at the station, a
// prizing run is finished. Refused for a run in any other status (naming it).
PlanAnswer StartPrizing(int runId, const QString& userName, int stationId);
PlanAnswer FinishPrizing(int runId, const QString& userName);

}  // namespace RunPlanning
