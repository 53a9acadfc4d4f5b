#pragma once

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>

// Between the database's values and the canonical texts of the plant's files (PlantCells):
// what a stored value reads as in a file, and what a file's text is stored as.
namespace StoredValues {

// Runs a query that reads a kind's records; throws RecordError.
QSqlQuery Select(QSqlDatabase db, const QString& sql);

QString Text(const QVariant& value);
// "Y" or "N" for either letter case; any other text as it is stored (an import refuses it).
QString Flag(const QVariant& value);
QString Whole(const QVariant& value);
// Two decimals: "92.41".
QString Weight(const QVariant& value);
// YYYY-MM-DD, or empty for no date.
QString Date(const QVariant& value);

// A text column's value: never null (every text column is NOT NULL).
QVariant TextValue(const QString& text);
QVariant WholeValue(const QString& text);
// A canonical weight as the exact hundredth the record library stores.
QVariant WeightValue(const QString& weight);
// A date column's value: null for an empty text.
QVariant DateValue(const QString& text);

}  // namespace StoredValues
