// A short soak: four station processes print overlapping ranges of the demo plant's label
// grades and scan every label back, for a few seconds, on one SQLite file and on the test
// PostgreSQL server; the checker's verdicts must all hold (scripts/soak.sh,
// tools/soak/SoakCheck.h).
#include "EngineTest.h"

#include <QFile>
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

TEST_P(SoakTest, ManyStationsLoseNothingAndDuplicateNothing) {
    const bool postgres = GetParam() == TestEngine::Postgres;
    if (postgres && !TestDatabase::PostgresAvailable())
        GTEST_SKIP() << "TOLVANE_TEST_PG* not set: PostgreSQL tests skipped";
    QTemporaryDir summaries;
    ASSERT_TRUE(summaries.isValid());

    QProcess soak;
    soak.setProcessChannelMode(QProcess::MergedChannels);
    soak.start(
        QStringLiteral("bash"),
        {qEnvironmentVariable("TOLVANE_SOURCE_DIR") + QStringLiteral("/scripts/soak.sh"),
         QStringLiteral("--engine"), postgres ? QStringLiteral("pg") : QStringLiteral("sqlite"),
         QStringLiteral("--stations"), QString::number(kStations), QStringLiteral("--seconds"),
         QString::number(kSeconds), QStringLiteral("--dispatch-every"), QStringLiteral("10"),
         QStringLiteral("--bin"), qEnvironmentVariable("TOLVANE_BIN_DIR"),
         QStringLiteral("--summary-dir"), summaries.path()});
    ASSERT_TRUE(soak.waitForFinished(300000)) << "the soak did not end";
    const QString output = QString::fromUtf8(soak.readAll());
    EXPECT_EQ(soak.exitStatus(), QProcess::NormalExit) << output.toStdString();
    EXPECT_EQ(soak.exitCode(), 0) << output.toStdString();

    QFile file(
        summaries.filePath(postgres ? QStringLiteral("pg.json") : QStringLiteral("sqlite.json")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << output.toStdString();
    const QJsonObject summary = QJsonDocument::fromJson(file.readAll()).object();
    const std::string faults =
        QJsonDocument(summary.value(QStringLiteral("faults")).toArray()).toJson().toStdString();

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

INSTANTIATE_TEST_SUITE_P(Engines, SoakTest,
                         ::testing::Values(TestEngine::Sqlite, TestEngine::Postgres),
                         [](const auto& info) { return EngineName(info.param); });

}  // namespace
