#pragma once

#include "Database.h"
#include "RecordError.h"
#include "TestDatabase.h"

#include <QString>
#include <atomic>
#include <functional>
#include <latch>
#include <thread>
#include <vector>

// Runs work(connection, i) for i = 0 .. count-1 at the same time, each in a thread and on a
// connection of its own (Database::OpenConnection as the test's administrator), started
// together once every connection is open. Returns how many connections did not open or
// ended their work with a RecordError.
inline int RunOnConnectionsAtOnce(const TestDatabase& db, int count,
                                  const std::function<void(const QString&, int)>& work) {
    std::latch ready(count);
    std::atomic<int> failures{0};
    std::vector<std::thread> stations;
    for (int i = 0; i < count; ++i) {
        stations.emplace_back([&, i] {
            const QString name = QStringLiteral("station-%1").arg(i);
            if (!Database::OpenConnection(name, db.Server(), db.Name(), db.AdminUser(),
                                          db.AdminPassword())) {
                ++failures;
                ready.count_down();
                return;
            }
            ready.arrive_and_wait();
            try {
                work(name, i);
            } catch (const RecordError&) {
                ++failures;
            }
            Database::CloseConnection(name);
        });
    }
    for (std::thread& station : stations) {
        station.join();
    }
    return failures.load();
}
