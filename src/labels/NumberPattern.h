#pragma once

#include <QString>

#include <optional>

// Numbers written after a picture such as "000.0", "0.00" or "#,##0.00":
//   - before the point, each "0" is a digit always written (zero-padded), "#" a digit
//     written only when needed, and a "," anywhere there groups thousands with ",";
//   - after the point, each "0" is a decimal always written and each "#" one written only
//     when it is not a trailing zero.
// The value is rounded to the pattern's decimals, a half going to the even neighbour.
// The half is judged on the value's shortest decimal form (0.15 is a half, although the
// double nearest to it lies a little below), so a weight typed as 0.15 rounds as typed.
// A pattern only sets a minimum: 1234.5 after "000.0" is 1234.5.
// nullopt for a pattern with anything else in it, and for infinities and NaN.
std::optional<QString> FormatNumberPattern(double value, const QString& pattern);

// True when the text is a pattern that FormatNumberPattern accepts.
bool IsNumberPattern(const QString& pattern);
