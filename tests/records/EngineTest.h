/*
 * Gives each test a fresh TestDatabase for its engine parameter, skipping PostgreSQL runs when no
 * server is configured and releasing the database after each test.
 */
#pragma once

#include "TestDatabase.h"

#include <gtest/gtest.h>
#include <memory>

// A test that runs once on each engine over a fresh database.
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

// Names each instance by EngineName so results show which engine ran.
#define INSTANTIATE_ON_BOTH_ENGINES(Suite)                                                \
    INSTANTIATE_TEST_SUITE_P(Engines, Suite,                                              \
                             ::testing::Values(TestEngine::Sqlite, TestEngine::Postgres), \
                             [](const auto& info) { return EngineName(info.param); })
