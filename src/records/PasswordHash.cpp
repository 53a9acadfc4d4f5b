/*
 * Hashes and checks passwords in libsodium's Argon2id string format, starting libsodium on first
 * use and throwing RecordError if it cannot start. The plain text is held in SecretBytes, which
 * wipes it on scope exit. Every hash, and every verify that reaches libsodium, is counted in one
 * atomic counter. New hashes take the cost chosen at build time unless SetCost changes it at run
 * time.
 */
#include "PasswordHash.h"

#include "RecordError.h"

#include <sodium.h>
#include <QByteArray>

#include <atomic>

namespace {

void EnsureSodium() {
    // The static makes this run once; a failed start makes every later call throw as well.
    static const int ready = sodium_init();
    if (ready < 0) {
        throw RecordError(QStringLiteral("The Password Library Could Not Be Started"));
    }
}

// Holds the UTF-8 bytes of a password and wipes them when it goes out of scope.
class SecretBytes {
public:
    explicit SecretBytes(const QString& text) : m_bytes(text.toUtf8()) {}
    ~SecretBytes() { sodium_memzero(m_bytes.data(), static_cast<size_t>(m_bytes.size())); }
    SecretBytes(const SecretBytes&) = delete;
    SecretBytes& operator=(const SecretBytes&) = delete;

    const char* data() const { return m_bytes.constData(); }
    unsigned long long size() const { return static_cast<unsigned long long>(m_bytes.size()); }

private:
    QByteArray m_bytes;
};

std::atomic<long long> s_computations{0};

#ifdef TOLVANE_TEST_CHEAP_PASSWORD_HASH
constexpr PasswordHash::Cost kBuildCost = PasswordHash::Cost::Minimum;
#else
constexpr PasswordHash::Cost kBuildCost = PasswordHash::Cost::Interactive;
#endif

std::atomic<PasswordHash::Cost> s_cost{kBuildCost};

}  // namespace

namespace PasswordHash {

Cost CurrentCost() {
    return s_cost.load();
}

void SetCost(Cost cost) {
    s_cost.store(cost);
}

QString Hash(const QString& plain) {
    EnsureSodium();
    SecretBytes secret(plain);
    // crypto_pwhash_str writes a NUL-terminated ASCII string that fits in crypto_pwhash_STRBYTES
    // bytes, and fromLatin1 reads it up to that NUL.
    char out[crypto_pwhash_STRBYTES];
    const bool cheap = CurrentCost() == Cost::Minimum;
    const unsigned long long ops =
        cheap ? crypto_pwhash_OPSLIMIT_MIN : crypto_pwhash_OPSLIMIT_INTERACTIVE;
    const size_t mem = cheap ? crypto_pwhash_MEMLIMIT_MIN : crypto_pwhash_MEMLIMIT_INTERACTIVE;
    ++s_computations;
    if (crypto_pwhash_str(out, secret.data(), secret.size(), ops, mem) != 0) {
        throw RecordError(QStringLiteral("The Password Could Not Be Hashed (Out Of Memory)"));
    }
    return QString::fromLatin1(out);
}

bool Verify(const QString& storedHash, const QString& plain) {
    EnsureSodium();
    const QByteArray hash = storedHash.toLatin1();
    // The stored string and its terminating NUL must fit in crypto_pwhash_STRBYTES. An empty or
    // longer hash is refused before any hashing, so it is not counted.
    if (hash.isEmpty() || hash.size() >= crypto_pwhash_STRBYTES) {
        return false;
    }
    SecretBytes secret(plain);
    ++s_computations;
    return crypto_pwhash_str_verify(hash.constData(), secret.data(), secret.size()) == 0;
}

long long Computations() {
    return s_computations.load();
}

}  // namespace PasswordHash
