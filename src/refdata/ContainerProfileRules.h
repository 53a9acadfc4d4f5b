#pragma once

#include <QString>

// What the container profile editor (frmContainerProfile) needs without a widget: the
// recalculation of a derived weight, the texts of its two lists and their criteria.

// The value of a weight box's text for a recalculation: 0 when the text is not numeric
// (or too large to be a number at all).
double WeightValue(const QString& text);

// Net from gross and tare (gross - tare), and gross from net and tare (net + tare), as
// the box shows it: two decimals, a negative result with its minus sign.
QString RecalculatedNetText(const QString& grossText, const QString& tareText);
QString RecalculatedGrossText(const QString& netText, const QString& tareText);

// The units offered for a profile, in their sort order.
QString UnitListCriteria();
// An item of the unit list: "KG Kilograms".
QString UnitItemText(const QString& uomCode, const QString& uomDescription);

// The profiles offered as the equivalent: every other profile whose unit is not the
// chosen one (uomId -1 when no unit is chosen).
QString AlternateCriteria(int containerProfileId, int uomId);
// An item of the equivalent list: "G=250.00KG T=10.00KG N=240.00KG".
QString AlternateItemText(double gross, double tare, double net, const QString& uomCode);

// The conversions of a profile: where it is the profile (FromID) or the equivalent (ToID).
QString ConversionFromCriteria(int containerProfileId);
QString ConversionToCriteria(int containerProfileId);
