/*
 * Builds the container profile editor's recalculated weights, list item texts and criteria texts.
 * A weight text is read through WeightValue, where a non-numeric text or a non-finite value
 * becomes 0, and is written back through WeightText.
 */
#include "ContainerProfileRules.h"

#include "GradeCaseRules.h"
#include "Numeric.h"

#include <cmath>

double WeightValue(const QString& text) {
    if (!IsNumeric(text))
        return 0.0;
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    // Either a failed conversion or an infinite or NaN result gives 0, the same as a non-numeric
    // text.
    return ok && std::isfinite(value) ? value : 0.0;
}

QString RecalculatedNetText(const QString& grossText, const QString& tareText) {
    // Example: gross "250" and tare "abc" give 250 - 0, which WeightText shows as "250.00"; tare
    // above gross gives a negative net.
    return WeightText(WeightValue(grossText) - WeightValue(tareText));
}

QString RecalculatedGrossText(const QString& netText, const QString& tareText) {
    return WeightText(WeightValue(netText) + WeightValue(tareText));
}

QString UnitListCriteria() {
    return QStringLiteral("SortSequence > 0 ORDER BY SortSequence");
}

QString UnitItemText(const QString& uomCode, const QString& uomDescription) {
    return uomCode + u' ' + uomDescription;
}

QString AlternateCriteria(int containerProfileId, int uomId) {
    // Ids are written as plain numbers: profile 3 and unit 2 give "ContainerProfileID <> 3 AND
    // WeightUomID <> 2 ORDER BY GrossWeight, TareWeight, NetWeight".
    return QStringLiteral("ContainerProfileID <> ") + QString::number(containerProfileId) +
           QStringLiteral(" AND WeightUomID <> ") + QString::number(uomId) +
           QStringLiteral(" ORDER BY GrossWeight, TareWeight, NetWeight");
}

QString AlternateItemText(double gross, double tare, double net, const QString& uomCode) {
    // The unit code follows each weight with no blank between them.
    return QStringLiteral("G=") + WeightText(gross) + uomCode + QStringLiteral(" T=") +
           WeightText(tare) + uomCode + QStringLiteral(" N=") + WeightText(net) + uomCode;
}

QString ConversionFromCriteria(int containerProfileId) {
    return QStringLiteral("FromID = ") + QString::number(containerProfileId);
}

QString ConversionToCriteria(int containerProfileId) {
    return QStringLiteral("ToID = ") + QString::number(containerProfileId);
}
