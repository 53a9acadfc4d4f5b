#pragma once

#include <QString>

#include <stdexcept>

// The base of every error a Tolvane library throws: a message meant for a person. A
// library throws its own kind (RecordError, LabelError, ...); the edges (a screen's event
// guard, a command-line program's main) catch this type and turn it into a message box
// or an exit status.
class TolvaneError : public std::runtime_error {
public:
    explicit TolvaneError(const QString& message)
        : std::runtime_error(message.toStdString()), m_message(message) {}

    QString message() const { return m_message; }

private:
    QString m_message;
};
