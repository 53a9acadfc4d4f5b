#pragma once

#include <QString>

// How many copies of each label one label job may ask for: a whole number from 1 to 999.
// The print screen refuses other counts before it creates any case, and the dispatcher
// Quillon refuses a job that asks for other counts: both read the rule here.
inline constexpr int kMinLabelCopies = 1;
inline constexpr int kMaxLabelCopies = 999;

constexpr bool LabelCopiesAllowed(long long copies) {
    return copies >= kMinLabelCopies && copies <= kMaxLabelCopies;
}

// The rule in words, for the messages that refuse a count: "from 1 to 999".
inline QString LabelCopiesRange() {
    return QStringLiteral("from %1 to %2").arg(kMinLabelCopies).arg(kMaxLabelCopies);
}
