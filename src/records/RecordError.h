#pragma once

#include <QString>
#include <stdexcept>

// The one exception type of the record library: a failed statement, a refused criteria
// text, a rule of a record class that was broken. Its message is meant for a person.
class RecordError : public std::runtime_error {
public:
    explicit RecordError(const QString& message)
        : std::runtime_error(message.toStdString()), m_message(message) {}

    QString message() const { return m_message; }

private:
    QString m_message;
};
