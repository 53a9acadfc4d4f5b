#pragma once

#include <QString>

#include <utility>

// What an attempt to open a connection came to: open, or refused and why. A refused
// connection is an answer, not an error: the login screen tells every refusal alike
// ("Invalid Login", so that a stranger learns nothing of the logins), while an
// administrator's tool (tolvane-admin, the soak's check) shows the reason.
class ConnectOutcome {
public:
    static ConnectOutcome Opened() { return ConnectOutcome(true, QString()); }
    static ConnectOutcome Refused(QString reason) {
        return ConnectOutcome(false, std::move(reason));
    }

    bool IsOpen() const { return m_open; }
    explicit operator bool() const { return m_open; }

    // Why it did not open, in words an administrator can act on: the server's (or libpq's)
    // own message, the embedded file's refusal, or a database of a schema version this
    // login may not upgrade. Never the password. Empty when it opened.
    const QString& Reason() const { return m_reason; }

private:
    ConnectOutcome(bool open, QString reason) : m_open(open), m_reason(std::move(reason)) {}

    bool m_open;
    QString m_reason;
};
