#pragma once

#include "LabelError.h"
#include "TolvaneError.h"

#include <QString>

// Why a label job could not be printed. Each kind has its own exit status, so a script
// can tell a wrong option from a printer that refused the job.
enum class QuillonExit : int {
    Printed = 0,
    BadOptions = 1,
    BadFormat = 2,
    BadDataSource = 3,
    BadQuery = 4,
    NoRows = 5,
    OutputFailed = 6,
    BadLabelData = 7,  // a row whose values the format cannot show (e.g. no barcode)
};

// The dispatcher's own kind of error: the message and the exit status it ends the job with.
class QuillonError : public TolvaneError {
public:
    QuillonError(QuillonExit exit, const QString& message) : TolvaneError(message), m_exit(exit) {}

    // A fault of the label library ends the job with the status of its kind.
    explicit QuillonError(const LabelError& error)
        : QuillonError(ExitOf(error.kind()), error.message()) {}

    QuillonExit exit() const { return m_exit; }

private:
    static QuillonExit ExitOf(LabelError::Kind kind) {
        switch (kind) {
            case LabelError::Kind::Format:
                return QuillonExit::BadFormat;
            case LabelError::Kind::Data:
                return QuillonExit::BadLabelData;
            case LabelError::Kind::Output:
                break;
        }
        return QuillonExit::OutputFailed;
    }

    QuillonExit m_exit;
};
