/*
 * Formats profile weights and builds the grade case screen's criteria and TAB-separated row texts.
 * GradeDefaultCriteria and AssignedCasesCriteria each extend GradeCasesCriteria with a suffix.
 */
#include "GradeCaseRules.h"

#include "FormServices.h"

#include <QLocale>
#include <QStringList>

QString WeightText(double weight) {
    // The shortest round-trip text is what gets rounded: 2.675 reaches FormatTwoDecimals as
    // "2.675", not as the binary value just below it.
    return FormatTwoDecimals(QString::number(weight, 'g', QLocale::FloatingPointShortest));
}

QString GradeCaseCriteria(int gradeCaseId) {
    return QStringLiteral("GradeCaseId = ") + QString::number(gradeCaseId);
}

QString GradeCasesCriteria(int gradeId) {
    return QStringLiteral("GradeId = ") + QString::number(gradeId);
}

QString GradeDefaultCriteria(int gradeId) {
    return GradeCasesCriteria(gradeId) + QStringLiteral(" AND DefaultFlag = 'Y'");
}

QString ContainerProfileCriteria(int containerProfileId) {
    return QStringLiteral("ContainerProfileId = ") + QString::number(containerProfileId);
}

QString AssignedCasesCriteria(int gradeId) {
    return GradeCasesCriteria(gradeId) + QStringLiteral(" ORDER BY GrossWeight");
}

QString UnassignedCasesCriteria(const QString& assignedIdList) {
    // assignedIdList is inserted as it is, so it must already be an SQL list of ids.
    return QStringLiteral("ContainerProfileId not in (") + assignedIdList +
           QStringLiteral(") ORDER BY GrossWeight");
}

QString AssignedRowText(double gross, double tare, double net, const QString& uomCode,
                        const QString& defaultFlag) {
    return QStringList{
        WeightText(gross), WeightText(tare), WeightText(net), uomCode,
        defaultFlag == QLatin1String("Y") ? QStringLiteral("Yes") : QStringLiteral("No")}
        .join(u'\t');
}

QString UnassignedRowText(double gross, double tare, double net, const QString& uomCode) {
    return QStringList{WeightText(gross), WeightText(tare), WeightText(net), uomCode}.join(u'\t');
}

int RowAfterRebuild(int notedRow, int rowCount) {
    // Example: noted row 5 with 3 rows left gives 2; with 0 rows it gives -1.
    return notedRow >= rowCount ? rowCount - 1 : notedRow;
}
