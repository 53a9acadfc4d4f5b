#include "Database.h"
#include "FaultScreenTest.h"
#include "MessageBox.h"
#include "MultiColumnList.h"

#include <gtest/gtest.h>

namespace {

// The plant's primary server lost under a station on the board, and its synchronous
// standby promoted in its place (docs/install.md, "A standby server"): on a cluster and
// standby of the test's own, with PostgreSQL's durable settings (a commit waits for the
// standby). The station names both servers, as its Server box does.
class StandbyFault : public FaultScreenTest {
public:
    static void SetUpTestSuite() {
        s_cluster = std::make_unique<OwnPgCluster>(true);
        s_standby = s_cluster->Started() && s_cluster->AddStandby();
    }
    static void TearDownTestSuite() { s_cluster.reset(); }

protected:
    void SetUp() override {
        if (!s_cluster->BinariesFound())
            GTEST_SKIP() << "no PostgreSQL server binaries: the standby needs a cluster";
        ASSERT_TRUE(s_standby) << "scripts/pg-cluster.sh could not start a cluster and its standby";
        FaultScreenTest::SetUp();
    }

    static QStringList Runs() { return Column(Find<MultiColumnList>("fplRun"), 4); }

    // The cases of the test's range, counted through the station's own connection (the
    // test's administrator connection went with the primary).
    static int CasesOnTheServer() {
        QSqlQuery count = Database::Execute(
            Database::Connection(),
            QStringLiteral("SELECT COUNT(*) FROM container WHERE ContainerNumber >= %1")
                .arg(kFirstCase));
        return count.next() ? count.value(0).toInt() : -1;
    }

    static std::unique_ptr<OwnPgCluster> s_cluster;
    static bool s_standby;
};

std::unique_ptr<OwnPgCluster> StandbyFault::s_cluster;
bool StandbyFault::s_standby = false;

// What the operator does: the primary stops while the board is open; Refresh says the
// server cannot be reached until the standby is promoted; then Refresh shows the board
// again and Print creates and prints the cases on the new primary. No new login.
TEST_P(StandbyFault, AStationFollowsTheStandbyPromotedWhenThePrimaryIsLost) {
    const QString servers = db->Server() + u',' + s_cluster->StandbyServer();
    ASSERT_TRUE(Database::Connect(servers, db->Name(), db->AdminUser(), db->AdminPassword()));
    frmPrintMain& board = Board();
    const QStringList runs = Runs();
    ASSERT_FALSE(runs.isEmpty());

    s_cluster->StopPrimaryAtOnce();
    MessageBox::clearShown();
    Click("cmdRefresh");
    ASSERT_EQ(MessageBox::shown().size(), 1);
    EXPECT_EQ(LastMessage().text,
              QStringLiteral("The Database Server Cannot Be Reached. Nothing Was Changed By This "
                             "Action; Try It Again When The Server Is Back."));
    EXPECT_TRUE(board.isVisible());

    s_cluster->PromoteStandby();
    MessageBox::clearShown();
    Click("cmdRefresh");
    EXPECT_TRUE(MessageBox::shown().isEmpty()) << LastMessage().text.toStdString();
    EXPECT_EQ(Runs(), runs);

    const QStringList pdfs = Pdfs();
    OnPrintScreen(board, [&](frmPrintParms& screen) {
        Print(screen, 40);
        EXPECT_TRUE(MessageBox::shown().isEmpty()) << LastMessage().text.toStdString();
    });
    EXPECT_EQ(CasesOnTheServer(), 40);
    EXPECT_EQ(Pdfs().size(), pdfs.size() + 1);
}

INSTANTIATE_TEST_SUITE_P(Server, StandbyFault, ::testing::Values(TestEngine::Postgres),
                         [](const auto& info) { return EngineName(info.param); });

}  // namespace
