#pragma once

#include "RunPlan.h"

#include <QDate>
#include <QString>
#include <QStringList>

// The rules of the Run Planning screen that need no widget: the list's criteria and row
// texts, the captions, and which commands are enabled.

// The runs from a date on, newest plan first (date, shift, sequence, each descending).
QString PlannedRunsCriteria(const QDate& from);

// One row of the run list: date, shift, sequence, customer, status caption, grades.
QString PlannedRunRowText(const QDate& runDate, int shift, int sequence,
                          const QString& customerCode, const QString& statusCode, int grades);

// One row of a run's grades: grade, code shown, case profile, copies, included, label
// format ("Yes"/"NO"), cases.
QString PlannedGradeRowText(const PlannedGrade& grade, const QString& profileText);

// "MISSING!: RBH-803-10 (No Label Format)" for the grades that lack what printing needs;
// empty when nothing is missing.
QString MissingCaption(const QStringList& missing);

// "Last Changed By manager On 2026/12/17 At 12:40:05"; empty for a run never changed in
// Run Planning (a new run, or one of an older version).
QString ChangedCaption(const RunPlan& plan);

// What the screen enables for the run shown, by the status it was loaded (or saved) with,
// whatever the status box now holds, and its selected grade row (-1: none).
struct PlanningControls {
    bool editable = true;  // the run's boxes, its grades and Save: not for a run that is done
    bool reopenEnabled = false;
    bool deleteEnabled = false;  // a saved run
    bool removeEnabled = false;
    bool upEnabled = false;
    bool downEnabled = false;
    bool gradeBoxesEnabled = false;  // a grade row is selected
};
PlanningControls ApplyPlanningRules(const QString& storedStatus, int runId, int gradeRow,
                                    int gradeCount);
