#pragma once

#include "TolvaneError.h"

#include <QString>

// The error of the label library (docs/errors.md). Its message names the format file and,
// where there is one, the line at fault. The kind says what failed, so that a program can
// answer each in its own way (the dispatcher Quillon: with its exit status).
class LabelError : public TolvaneError {
public:
    enum class Kind {
        Format,  // the format file is missing, unreadable or faulty, or names a missing column
        Data,    // a row's value does not suit the format (a pattern, a barcode)
        Output,  // a document or file could not be written
    };

    LabelError(Kind kind, const QString& message, int line = 0)
        : TolvaneError(message), m_kind(kind), m_line(line) {}

    Kind kind() const { return m_kind; }
    // The line of the format file at fault (1-based); 0 when the fault is about no line.
    int line() const { return m_line; }

private:
    Kind m_kind;
    int m_line;
};
