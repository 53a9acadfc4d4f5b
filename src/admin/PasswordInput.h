#pragma once

#include <QByteArray>
#include <QString>

#include "AdminError.h"

// Reads a password for tolvane-admin. A password never comes from the command line:
// when standard input is a terminal it is typed there without echo (and typed twice when
// a new password is set); otherwise the first line of standard input is the password.
namespace PasswordInput {

constexpr int MaxBytes = 1024;

// Bytes of a secret that are wiped when they go out of scope.
class SecretBytes {
public:
    SecretBytes() = default;
    explicit SecretBytes(const QString& text) : m_bytes(text.toUtf8()) {}
    ~SecretBytes() { Wipe(); }
    SecretBytes(const SecretBytes&) = delete;
    SecretBytes& operator=(const SecretBytes&) = delete;
    QByteArray& bytes() { return m_bytes; }
    const char* Data() const { return m_bytes.constData(); }
    void Wipe();

private:
    QByteArray m_bytes;
};

// Reads from the file descriptors given (0 and 2 in the program; a test may pass others).
// prompt is written to promptFd only when inputFd is a terminal. Returns the password;
// throws AdminError when none was read or it breaks the rules of Check.
QString Read(int inputFd, int promptFd, const QString& prompt, bool confirm);

// The rules every password obeys; throws AdminError with the rule the bytes break. The
// login screen trims what is typed, so a password with a blank at either end could never
// be used.
void Check(const QByteArray& bytes);

}  // namespace PasswordInput
