#pragma once

#include <QString>

// Passwords are kept only as Argon2id hashes (libsodium crypto_pwhash_str). The cost is
// libsodium's "interactive" setting; TOLVANE_PWHASH_LIMITS=min selects the minimum cost,
// for test suites that make many logins (a hash keeps its own cost, so verifying works
// whatever the setting).
namespace PasswordHash {

// The storable hash of a password. The plain text is never kept or logged.
QString Hash(const QString& plain);

// Whether the plain password matches the stored hash; false for an empty or broken hash.
bool Verify(const QString& storedHash, const QString& plain);

// How many Argon2id computations (a Hash, or a Verify that reached the hash) this process
// has made: each costs the full hashing time, so a login is held to one.
long long Computations();

}  // namespace PasswordHash
