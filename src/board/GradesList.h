#pragma once

#include <QColor>
#include <QString>

#include <optional>

// The grades list of the board: the row text of one grade stage of a run, its weights,
// the file flag and the run details caption. Plain functions, no widget.

// The grade stages of a run that are included in it, in the order the office gave them.
QString GradeStagesCriteria(int productionRunId);

// "NO" when the grade has no label format file, "Yes" otherwise.
QString GradeFileFlag(const QString& labelFormatFile);

// A grade without a label format file is shown on a yellow row.
std::optional<QColor> GradeFileBackground(const QString& fileFlag);

// A weight as plain decimal text: no thousands separator, no trailing zeros, no decimal
// point for a whole number (200, 12.5). At most 15 significant digits, never an exponent.
QString FormatWeight(double weight);

// "gross / tare / net UOM".
QString CaseWeightsText(double gross, double tare, double net, const QString& weightUomCode);

// The row text of one grade stage: the five columns joined by TAB.
QString GradeRowText(const QString& gradeCode, const QString& gradeTypeCode, int copies,
                     double gross, double tare, double net, const QString& weightUomCode,
                     const QString& fileFlag);

// "<count> Grade(s) In This Run".
QString RunDetailsCaption(int gradeCount);
