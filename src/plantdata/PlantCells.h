#pragma once

#include "TolvaneError.h"

#include <QString>
#include <QStringList>

// How the values of the plant's files are read: each function takes a field as the file
// holds it and returns its one canonical text (the text an export writes), or throws
// PlantCells::Refused with the rule the value breaks, worded to follow "value "...": ".
// Two texts that mean the same ("y" and "Y", "92,4" in a file of semicolons and "92.40")
// read as the same canonical text, so an import can tell an unchanged record from a
// changed one.
namespace PlantCells {

class Refused : public TolvaneError {
public:
    using TolvaneError::TolvaneError;
};

// A code that names a record: not empty, at most maxChars characters, no control
// character, no blank at either end.
QString Code(const QString& text, int maxChars);
// The same, or empty.
QString OptionalCode(const QString& text, int maxChars);
// A case profile's code: as Code, and only letters, digits and - _ . / # (a grade's list
// of profiles separates its codes by blanks).
QString ProfileCode(const QString& text);
// Free text: at most maxChars characters and no control character.
QString Text(const QString& text, int maxChars);
// "Y" or "N", letter case ignored; an empty field is `empty`.
QString Flag(const QString& text, const QString& empty);
// A whole number from min to max, written in plain decimal; an empty field is `empty`
// (an empty `empty`: the number is required).
QString Whole(const QString& text, int min, int max, const QString& empty = QString());
// A weight in hundredths, written with a point ("92.41"; with decimalComma also "92,41"),
// at most two decimals that are not 0; canonical with two decimals. Not negative.
QString Weight(const QString& text, bool decimalComma);
// A date written YYYY-MM-DD, or empty.
QString Date(const QString& text);
// One of the words, letter case ignored; canonical as the word is written there. An empty
// field is `empty`.
QString OneOf(const QString& text, const QStringList& words, const QString& empty);

// The hundredths of a canonical weight ("92.41" is 9241).
qint64 Hundredths(const QString& weight);
// A weight from its hundredths: "92.41".
QString WeightText(qint64 hundredths);

// The codes of a list separated by blanks, in the order given.
QStringList Codes(const QString& list);
// Codes as a list field holds them: sorted (letter case ignored), each once, separated by
// one blank.
QString CodeList(QStringList codes);

// A key text compared as the database compares texts: letter case ignored.
QString Folded(const QString& text);

}  // namespace PlantCells
