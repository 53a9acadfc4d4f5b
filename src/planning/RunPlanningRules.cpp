/*
 * Builds the Run Planning screen's texts and enabled states from plain values, without touching
 * widgets or the database. It produces the list's SQL criteria, tab-separated row texts for runs
 * and grades, the missing and last-changed captions, and the command flags derived from the stored
 * status and the selected grade row.
 */
#include "RunPlanningRules.h"

#include "Criteria.h"
#include "RunStatus.h"

namespace {

// A tab inside a value becomes a space, so the row always splits back into exactly its columns.
QString Columns(QStringList columns) {
    for (QString& column : columns)
        column.replace(u'\t', u' ');
    return columns.join(u'\t');
}

}  // namespace

QString PlannedRunsCriteria(const QDate& from) {
    // The date is passed as ISO text through SqlText before it goes into the criteria.
    return QStringLiteral("RunDate >= %1 ORDER BY RunDate DESC, ShiftNumber DESC, RunSequence DESC")
        .arg(SqlText(from.toString(Qt::ISODate)));
}

QString PlannedRunRowText(const QDate& runDate, int shift, int sequence,
                          const QString& customerCode, const QString& statusCode, int grades) {
    return Columns({runDate.toString(QStringLiteral("yyyy/MM/dd")), QString::number(shift),
                    QString::number(sequence), customerCode, RunStatusCaption(statusCode),
                    QString::number(grades)});
}

QString PlannedGradeRowText(const PlannedGrade& grade, const QString& profileText) {
    // When the shown code is empty, the grade's own code is shown instead.
    return Columns({grade.gradeCode,
                    grade.shownGradeCode.isEmpty() ? grade.gradeCode : grade.shownGradeCode,
                    profileText, QString::number(grade.copies),
                    grade.included ? QStringLiteral("Yes") : QStringLiteral("No"),
                    grade.labelFormatFile.isEmpty() ? QStringLiteral("NO") : QStringLiteral("Yes"),
                    QString::number(grade.cases)});
}

QString MissingCaption(const QStringList& missing) {
    if (missing.isEmpty())
        return {};
    return QStringLiteral("MISSING!: ") + missing.join(QStringLiteral("; "));
}

QString ChangedCaption(const RunPlan& plan) {
    // Both the changer and a valid time are needed, otherwise the caption is empty.
    if (plan.changedBy.isEmpty() || !plan.changedTime.isValid())
        return {};
    return QStringLiteral("Last Changed By %1 On %2")
        .arg(plan.changedBy, plan.changedTime.toString(QStringLiteral("yyyy/MM/dd 'At' HH:mm:ss")));
}

PlanningControls ApplyPlanningRules(const QString& storedStatus, int runId, int gradeRow,
                                    int gradeCount) {
    PlanningControls controls;
    const bool done = storedStatus == RunStatus::Done;
    // A row of -1, or one past the last row, counts as no selection.
    const bool rowSelected = gradeRow >= 0 && gradeRow < gradeCount;
    controls.editable = !done;
    // Delete is offered for any saved run, including one that is done, because Delete itself
    // refuses a done run. For example, row 0 of 3 enables Down but not Up.
    controls.reopenEnabled = done && runId != 0;
    controls.deleteEnabled = runId != 0;
    controls.removeEnabled = !done && rowSelected;
    controls.upEnabled = !done && rowSelected && gradeRow > 0;
    controls.downEnabled = !done && rowSelected && gradeRow < gradeCount - 1;
    controls.gradeBoxesEnabled = !done && rowSelected;
    return controls;
}
