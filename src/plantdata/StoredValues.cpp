/*
 * Converts between database values and the files' canonical texts. The first group renders a
 * stored QVariant as a file's text, for the kinds' LoadRecords. The ...Value group turns a text
 * back into what its column stores, for their Write.
 */
#include "StoredValues.h"

#include "ContainerProfile.h"
#include "Database.h"
#include "PlantCells.h"

#include <QDate>

namespace StoredValues {

QSqlQuery Select(QSqlDatabase db, const QString& sql) {
    return Database::Execute(db, sql, {}, QStringLiteral("The plant's data could not be read"));
}

QString Text(const QVariant& value) {
    // A null becomes an empty but non-null string.
    return value.isNull() ? QString::fromLatin1("") : value.toString();
}

QString Flag(const QVariant& value) {
    const QString text = Text(value);
    const QString upper = text.toUpper();
    return upper == u"Y" || upper == u"N" ? upper : text;
}

QString Whole(const QVariant& value) {
    // A null reads as "0".
    return QString::number(value.toLongLong());
}

QString Weight(const QVariant& value) {
    // The weight is scaled to whole hundredths before it is formatted: 92.41 gives 9241.
    return PlantCells::WeightText(qRound64(value.toDouble() * 100.0));
}

QString Date(const QVariant& value) {
    if (value.isNull()) {
        return QString::fromLatin1("");
    }
    const QDate date = value.toDate();
    // A value that does not convert to a date keeps its stored text.
    return date.isValid() ? date.toString(Qt::ISODate) : value.toString();
}

QVariant TextValue(const QString& text) {
    // A null QString can reach the database as NULL, so the empty literal is bound instead.
    return text.isNull() ? QString::fromLatin1("") : text;
}

QVariant WholeValue(const QString& text) {
    return text.toInt();
}

QVariant WeightValue(const QString& weight) {
    return ContainerProfile::ToHundredths(static_cast<double>(PlantCells::Hundredths(weight)) /
                                          100.0);
}

QVariant DateValue(const QString& text) {
    // An empty text binds a null of date type, so the column gets NULL.
    return text.isEmpty() ? QVariant(QMetaType(QMetaType::QDate))
                          : QVariant(QDate::fromString(text, Qt::ISODate));
}

}  // namespace StoredValues
