// A short soak: four station processes print overlapping ranges of the demo plant's label
// grades and scan every label back, for a few seconds, on one SQLite file and on the test
// PostgreSQL server; the checker's verdicts must all hold (scripts/soak.sh,
// tools/soak/SoakCheck.h). The same with a backup taken half-way and restored.
#include "EngineTest.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

constexpr int kStations = 4;
constexpr int kSeconds = 15;

class SoakTest : public ::testing::TestWithParam<TestEngine> {};

// Runs scripts/soak.sh on the test's engine with more options; returns the summaries
// (<engine>.json, and <engine>-restored.json of a restore drill) by their names.
QHash<QString, QJsonObject> RunSoak(bool postgres, const QStringList& more) {
    QTemporaryDir summaries;
    EXPECT_TRUE(summaries.isValid());
    QProcess soak;
    soak.setProcessChannelMode(QProcess::MergedChannels);
    soak.start(
        QStringLiteral("bash"),
        QStringList{qEnvironmentVariable("TOLVANE_SOURCE_DIR") + QStringLiteral("/scripts/soak.sh"),
                    QStringLiteral("--engine"),
                    postgres ? QStringLiteral("pg") : QStringLiteral("sqlite"),
                    QStringLiteral("--stations"), QString::number(kStations),
                    QStringLiteral("--dispatch-every"), QStringLiteral("10"),
                    QStringLiteral("--bin"), qEnvironmentVariable("TOLVANE_BIN_DIR"),
                    QStringLiteral("--summary-dir"), summaries.path()} +
            more);
    EXPECT_TRUE(soak.waitForFinished(300000)) << "the soak did not end";
    const QString output = QString::fromUtf8(soak.readAll());
    EXPECT_EQ(soak.exitStatus(), QProcess::NormalExit) << output.toStdString();
    EXPECT_EQ(soak.exitCode(), 0) << output.toStdString();
    QHash<QString, QJsonObject> read;
    for (const QString& name : QDir(summaries.path()).entryList({QStringLiteral("*.json")})) {
        QFile file(summaries.filePath(name));
        if (file.open(QIODevice::ReadOnly))
            read.insert(name, QJsonDocument::fromJson(file.readAll()).object());
    }
    EXPECT_FALSE(read.isEmpty()) << output.toStdString();
    return read;
}

std::string Faults(const QJsonObject& summary) {
    return QJsonDocument(summary.value(QStringLiteral("faults")).toArray()).toJson().toStdString();
}

QString SummaryName(bool postgres, const char* suffix = "") {
    return (postgres ? QStringLiteral("pg") : QStringLiteral("sqlite")) +
           QString::fromLatin1(suffix) + QStringLiteral(".json");
}

TEST_P(SoakTest, ManyStationsLoseNothingAndDuplicateNothing) {
    const bool postgres = GetParam() == TestEngine::Postgres;
    if (postgres && !TestDatabase::PostgresAvailable())
        GTEST_SKIP() << "TOLVANE_TEST_PG* not set: PostgreSQL tests skipped";
    const QJsonObject summary =
        RunSoak(postgres, {QStringLiteral("--seconds"), QString::number(kSeconds)})
            .value(SummaryName(postgres));
    const std::string faults = Faults(summary);

    EXPECT_EQ(summary.value("stations").toInt(), kStations);
    // The stations did work, and through the print command with the dispatcher too.
    EXPECT_GT(summary.value("prints").toInteger(), 0);
    EXPECT_GT(summary.value("dispatched").toInteger(), 0);
    EXPECT_GT(summary.value("scans").toInteger(), 0);
    for (const char* count :
         {"duplicates", "missing", "unrequested", "createdCountWrong", "labelRowsShort",
          "scanMismatches", "badAnswers", "unreportedEnds", "errors"}) {
        EXPECT_EQ(summary.value(QString::fromLatin1(count)).toInteger(), 0) << count << faults;
    }
    EXPECT_TRUE(summary.value("passed").toBool()) << faults;
}

// A backup taken while the stations print (tolvane-admin backup; pg_dump -Fc on a server),
// restored into a new database, holds every case and scan the stations were told of before
// the backup began, once, and nothing they were never told of but what was under way.
TEST_P(SoakTest, ABackupTakenDuringTheSoakRestoresEverythingAcknowledgedBeforeIt) {
    const bool postgres = GetParam() == TestEngine::Postgres;
    if (postgres && !TestDatabase::PostgresAvailable())
        GTEST_SKIP() << "TOLVANE_TEST_PG* not set: PostgreSQL tests skipped";
    const QHash<QString, QJsonObject> summaries = RunSoak(
        postgres,
        {QStringLiteral("--seconds"), QString::number(kSeconds), QStringLiteral("--backup-drill")});
    const QJsonObject live = summaries.value(SummaryName(postgres));
    const QJsonObject restored = summaries.value(SummaryName(postgres, "-restored"));
    const std::string faults = Faults(restored);
    EXPECT_TRUE(live.value("passed").toBool()) << Faults(live);

    // The backup holds work from before it: cases the stations were told were created and
    // their scans, all of them.
    EXPECT_GT(restored.value("casesRequested").toInteger(), 0) << faults;
    EXPECT_GT(restored.value("scans").toInteger(), 0) << faults;
    EXPECT_LT(restored.value("casesCreated").toInteger(), live.value("casesCreated").toInteger());
    for (const char* count :
         {"lost", "missing", "lostScans", "duplicates", "extraScans", "unrequested",
          "createdCountWrong", "labelRowsShort", "badAnswers", "errors"}) {
        EXPECT_EQ(restored.value(QString::fromLatin1(count)).toInteger(), 0) << count << faults;
    }
    EXPECT_TRUE(restored.value("passed").toBool()) << faults;
}

INSTANTIATE_TEST_SUITE_P(Engines, SoakTest,
                         ::testing::Values(TestEngine::Sqlite, TestEngine::Postgres),
                         [](const auto& info) { return EngineName(info.param); });

}  // namespace
