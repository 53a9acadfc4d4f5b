#pragma once

#include <QString>

#include <stdexcept>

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

class QuillonError : public std::runtime_error {
public:
    QuillonError(QuillonExit exit, const QString& message)
        : std::runtime_error(message.toStdString()), m_exit(exit), m_message(message) {}

    QuillonExit exit() const { return m_exit; }
    QString message() const { return m_message; }

private:
    QuillonExit m_exit;
    QString m_message;
};
