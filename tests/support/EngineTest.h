#pragma once

#include "TestDatabase.h"

#include <gtest/gtest.h>
#include <memory>

// A test that runs over a fresh database on the engine of its parameter
// (INSTANTIATE_ON_BOTH_ENGINES, or INSTANTIATE_ON_SQLITE for cases where the engine does
// not matter). Without the test server's variables the PostgreSQL run is skipped.
class EngineTest : public ::testing::TestWithParam<TestEngine> {
protected:
    void SetUp() override {
        if (GetParam() == TestEngine::Postgres && !TestDatabase::PostgresAvailable()) {
            GTEST_SKIP() << "TOLVANE_TEST_PG* not set: PostgreSQL tests skipped";
        }
        db = std::make_unique<TestDatabase>(GetParam());
    }
    void TearDown() override { db.reset(); }

    std::unique_ptr<TestDatabase> db;
};

#define INSTANTIATE_ON_BOTH_ENGINES(Suite)                                                \
    INSTANTIATE_TEST_SUITE_P(Engines, Suite,                                              \
                             ::testing::Values(TestEngine::Sqlite, TestEngine::Postgres), \
                             [](const auto& info) { return EngineName(info.param); })

// Cases where the engine does not matter run on the embedded file only.
#define INSTANTIATE_ON_SQLITE(Suite)                                             \
    INSTANTIATE_TEST_SUITE_P(File, Suite, ::testing::Values(TestEngine::Sqlite), \
                             [](const auto& info) { return EngineName(info.param); })
