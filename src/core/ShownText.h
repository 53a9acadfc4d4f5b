#pragma once

#include <QString>

#include <algorithm>

// A value as a one-line message shows it: control characters (line breaks, tabs, escape
// sequences, the C1 range, line and paragraph separators) written as escapes such as "\n",
// "\t" or "\x1b", and a text longer than `maxChars` cut there with how long it was. So a
// value typed or passed by anyone can neither break the message's one line nor make it
// endless. Used wherever a message repeats a value it was given.
inline QString ShownText(const QString& text, qsizetype maxChars = 60) {
    QString shown;
    const qsizetype take = std::min(text.size(), maxChars);
    shown.reserve(take + 16);
    for (qsizetype i = 0; i < take; ++i) {
        const char16_t c = text[i].unicode();
        if (c == u'\n') {
            shown += QStringLiteral("\\n");
        } else if (c == u'\r') {
            shown += QStringLiteral("\\r");
        } else if (c == u'\t') {
            shown += QStringLiteral("\\t");
        } else if (c < 0x20 || (c >= 0x7f && c <= 0x9f)) {
            shown += QStringLiteral("\\x%1").arg(static_cast<int>(c), 2, 16, QChar(u'0'));
        } else if (c == 0x2028 || c == 0x2029) {
            shown += QStringLiteral("\\u%1").arg(static_cast<int>(c), 4, 16, QChar(u'0'));
        } else {
            shown += QChar(c);
        }
    }
    if (text.size() > maxChars) {
        shown += QStringLiteral("... (%1 characters)").arg(text.size());
    }
    return shown;
}
