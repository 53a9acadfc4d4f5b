#pragma once

#include <QString>
#include <QStringList>

#include <ostream>

// How GoogleTest shows texts of the screens in a failure: as the operator reads them.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QStringList& texts, std::ostream* out) {
    *out << '{';
    for (qsizetype i = 0; i < texts.size(); ++i)
        *out << (i ? ", \"" : "\"") << texts[i].left(60).toStdString() << '"';
    *out << '}';
}
