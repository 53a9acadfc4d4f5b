/*
 * Counts refused logins in a row per database file, under one mutex, and makes each refusal wait
 * as long as WaitAfter says; Opened forgets that file's count. The wait runs after the lock is
 * released, through the test function when one is set and otherwise as a thread sleep.
 */
#include "LoginThrottle.h"

#include "SeamRegistry.h"

#include <QHash>
#include <QMutex>

#include <algorithm>
#include <thread>

namespace LoginThrottle {
namespace {

constexpr std::chrono::milliseconds kFirstWait{500};
constexpr std::chrono::milliseconds kLongestWait{4000};

QMutex s_mutex;
QHash<QString, int> s_failures;  // failures in a row per database file
Wait s_wait;

// A test starts with no failures counted; the wait it set stays.
const SeamRegistry::Registrar kReset([] {
    QMutexLocker lock(&s_mutex);
    s_failures.clear();
});

}  // namespace

std::chrono::milliseconds WaitAfter(int failuresBefore) {
    if (failuresBefore <= 0) {
        return std::chrono::milliseconds{0};
    }
    // Example: 3 failures before gives 2 doublings, so 2000 ms; from 4 failures on the doublings
    // stop at 3, so 4000 ms.
    const int doublings = std::min(failuresBefore - 1, 3);
    return std::min(kFirstWait * (1 << doublings), kLongestWait);
}

void Refused(const QString& databasePath) {
    std::chrono::milliseconds wait{0};
    Wait waitFunction;
    {
        QMutexLocker lock(&s_mutex);
        wait = WaitAfter(s_failures[databasePath]++);
        waitFunction = s_wait;
    }
    if (wait.count() == 0) {
        return;
    }
    if (waitFunction) {
        waitFunction(wait);
    } else {
        std::this_thread::sleep_for(wait);
    }
}

void Opened(const QString& databasePath) {
    QMutexLocker lock(&s_mutex);
    s_failures.remove(databasePath);
}

void SetWaitForTests(Wait wait) {
    QMutexLocker lock(&s_mutex);
    s_wait = std::move(wait);
}

}  // namespace LoginThrottle
