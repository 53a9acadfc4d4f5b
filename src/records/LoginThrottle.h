#pragma once

#include <QString>

#include <chrono>
#include <functional>

// Guessing a login of an embedded file is made slow without locking anybody out: each
// wrong login or password in a row on one database file, in this process, waits longer
// before it is answered (nothing the first time, then 0.5 s, 1 s, 2 s, then 4 s each
// time); a login that opens starts the count again. A server has its own defences
// (PostgreSQL's auth_delay, its log).
namespace LoginThrottle {

using Wait = std::function<void(std::chrono::milliseconds)>;

// How long the answer to the next failure in a row waits after `failuresBefore` failures.
std::chrono::milliseconds WaitAfter(int failuresBefore);

// Records a refused login of the file and waits as long as the count asks.
void Refused(const QString& databasePath);
// Records a login of the file that opened.
void Opened(const QString& databasePath);

// Tests: what waits instead of the thread sleeping, for the rest of the process (the test
// database does not wait at all, so repeated wrong passwords keep a suite fast).
// SeamRegistry::ResetAll forgets the failures counted, not the wait.
void SetWaitForTests(Wait wait);

}  // namespace LoginThrottle
