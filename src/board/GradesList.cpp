/*
 * Builds the texts of the board's grade list: a criteria fragment selecting a run's included
 * stages, the file flag and its row colour, and weights as fixed decimal text. GradeRowText joins
 * the columns through JoinColumns.
 */
#include "GradesList.h"

#include "RunList.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int SignificantDigits = 15;

}  // namespace

QString GradeStagesCriteria(int productionRunId) {
    // The run id is inserted as a number. PrizedHeaderStageId orders stages that share a
    // StageSequence.
    return QStringLiteral("IncludeFlag = 'Y' AND ProductionRunId = ") +
           QString::number(productionRunId) +
           QStringLiteral(" ORDER BY StageSequence, PrizedHeaderStageId");
}

QString GradeFileFlag(const QString& labelFormatFile) {
    return labelFormatFile.isEmpty() ? QStringLiteral("NO") : QStringLiteral("Yes");
}

std::optional<QColor> GradeFileBackground(const QString& fileFlag) {
    // Matches only the exact "NO" that GradeFileFlag gives.
    if (fileFlag == QLatin1String("NO"))
        return QColor(255, 255, 0);
    return std::nullopt;
}

QString FormatWeight(double weight) {
    if (!std::isfinite(weight))
        return QString::number(weight);
    if (weight == 0.0)
        return QStringLiteral("0");  // also -0
    // Decimals so that the number keeps 15 significant digits in fixed notation.
    const int integerDigits = static_cast<int>(std::floor(std::log10(std::fabs(weight)))) + 1;
    const int decimals = std::clamp(SignificantDigits - integerDigits, 0, 324);
    QString text = QString::number(weight, 'f', decimals);
    // Only text with a point is trimmed, so "200" keeps its zeros.
    if (text.contains(QLatin1Char('.'))) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
    }
    // A tiny negative weight can round to "-0", which is shown as "0".
    if (text == QLatin1String("-0"))
        return QStringLiteral("0");
    return text;
}

QString CaseWeightsText(double gross, double tare, double net, const QString& weightUomCode) {
    return FormatWeight(gross) + QStringLiteral(" / ") + FormatWeight(tare) +
           QStringLiteral(" / ") + FormatWeight(net) + QLatin1Char(' ') + weightUomCode;
}

QString GradeRowText(const QString& gradeCode, const QString& gradeTypeCode, int copies,
                     double gross, double tare, double net, const QString& weightUomCode,
                     const QString& fileFlag) {
    return JoinColumns({gradeCode, gradeTypeCode, QString::number(copies),
                        CaseWeightsText(gross, tare, net, weightUomCode), fileFlag});
}

QString RunDetailsCaption(int gradeCount) {
    return QString::number(gradeCount) + QStringLiteral(" Grade(s) In This Run");
}
