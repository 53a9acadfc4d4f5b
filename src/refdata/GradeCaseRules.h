#pragma once

#include <QString>

// What the grade case profile screen (frmGradeCase) needs without a widget: its criteria
// texts, the texts of its list rows and where a selection goes after a list is rebuilt.

// A weight as the profile screens show it: two decimals ("0.00"), a half rounded away
// from zero on the digits of the shortest text of the number.
QString WeightText(double weight);

// One assignment by its id: "GradeCaseId = 7" (-1, no selection, finds none).
QString GradeCaseCriteria(int gradeCaseId);
// Every assignment of the grade: "GradeId = 12".
QString GradeCasesCriteria(int gradeId);
// The grade's default assignment: "GradeId = 12 AND DefaultFlag = 'Y'".
QString GradeDefaultCriteria(int gradeId);
// One profile by its id: "ContainerProfileId = 3".
QString ContainerProfileCriteria(int containerProfileId);

// The assigned list: the grade's assignments, lightest gross weight first.
QString AssignedCasesCriteria(int gradeId);
// The unassigned list: every profile that is not assigned to the grade (assignedIdList is
// the grade's AssignedProfileIdList), lightest gross weight first.
QString UnassignedCasesCriteria(const QString& assignedIdList);

// Row of the assigned list: gross, tare, net, unit, then "Yes" when the flag is exactly
// "Y" and "No" otherwise, TAB-separated.
QString AssignedRowText(double gross, double tare, double net, const QString& uomCode,
                        const QString& defaultFlag);
// Row of the unassigned list: gross, tare, net and unit, TAB-separated.
QString UnassignedRowText(double gross, double tare, double net, const QString& uomCode);

// The row to select after a list was rebuilt: the position noted before, or the last row
// when the list has become shorter (-1 when it is empty).
int RowAfterRebuild(int notedRow, int rowCount);
