/*
 * Keeps its own copy of a password and zeroes that copy's UTF-16 bytes through libsodium when
 * destroyed.
 */
#include "PasswordCopy.h"

#include <sodium.h>

PasswordCopy::PasswordCopy(const QString& text) : m_text(text) {
    m_text.detach();
}

PasswordCopy::~PasswordCopy() {
    Wipe(m_text);
}

void PasswordCopy::Wipe(QString& text) {
    if (!text.isEmpty()) {
        sodium_memzero(text.data(), static_cast<size_t>(text.size()) * sizeof(QChar));
    }
}
