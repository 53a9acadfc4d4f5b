#pragma once

#include <QString>

// Passwords are kept only as Argon2id hashes (libsodium crypto_pwhash_str). The cost is
// libsodium's "interactive" setting. A build for the test suite, which makes many logins,
// may choose the minimum cost instead (CMake option TOLVANE_TEST_CHEAP_PASSWORD_HASH, off in
// the package's build); nothing at run time (no environment variable) lowers it. A hash
// keeps its own cost, so verifying works whatever the setting.
namespace PasswordHash {

enum class Cost { Interactive, Minimum };

// The cost new hashes take: the build's, unless a program (a benchmark, a test) set one.
Cost CurrentCost();
void SetCost(Cost cost);

// The storable hash of a password. The plain text is never kept or logged.
QString Hash(const QString& plain);

// Whether the plain password matches the stored hash; false for an empty or broken hash.
bool Verify(const QString& storedHash, const QString& plain);

// How many Argon2id computations (a Hash, or a Verify that reached the hash) this process
// has made: each costs the full hashing time, so a login is held to one.
long long Computations();

}  // namespace PasswordHash
