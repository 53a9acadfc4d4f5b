#pragma once

#include <QString>

#include <cstdint>
#include <optional>

// The numeric rule shared by the settings store and the weight boxes: optional
// surrounding blanks, an optional sign, digits with at most one decimal point (at least
// one digit), and an optional exponent (E or e and an optionally signed whole number).
// An empty or all-blank text is not numeric. Only the point is a decimal separator.
bool IsNumeric(const QString& text);

// The numeric text as the nearest 32-bit signed integer, a half going to the even
// neighbour; nullopt when the text is not numeric or the value lies outside the range.
std::optional<std::int32_t> NumericToInt32(const QString& text);

// The numeric text rounded to `decimals` places (a half away from zero), in plain
// decimal with at least one digit before the point and no thousands separators;
// nullopt when the text is not numeric or too large to show (beyond about 1e308).
std::optional<QString> NumericToFixed(const QString& text, int decimals);
