#pragma once

#include <QString>

// A copy of a password that is wiped (sodium_memzero) when it goes out of scope, so that no
// copy the record library makes outlives its use.
class PasswordCopy {
public:
    explicit PasswordCopy(const QString& text);
    ~PasswordCopy();
    PasswordCopy(const PasswordCopy&) = delete;
    PasswordCopy& operator=(const PasswordCopy&) = delete;

    const QString& text() const { return m_text; }

    // Wipes a text that held a password (a statement written with one in it).
    static void Wipe(QString& text);

private:
    QString m_text;
};
