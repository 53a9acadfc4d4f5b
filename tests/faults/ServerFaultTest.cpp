#include "FaultScreenTest.h"
#include "MessageBox.h"
#include "MultiColumnList.h"

#include <gtest/gtest.h>

namespace {

// The PostgreSQL server stopped and started again under a station: on a cluster of the
// test's own, which it stops and starts.
class ServerFault : public FaultScreenTest {
public:
    static void SetUpTestSuite() { s_cluster = std::make_unique<OwnPgCluster>(); }
    static void TearDownTestSuite() { s_cluster.reset(); }

protected:
    void SetUp() override {
        if (!s_cluster->BinariesFound())
            GTEST_SKIP() << "no PostgreSQL server binaries: the server faults need a cluster";
        ASSERT_TRUE(s_cluster->Started()) << "scripts/pg-cluster.sh could not start a cluster";
        FaultScreenTest::SetUp();
    }
    void TearDown() override {
        if (s_cluster && s_cluster->Started())
            s_cluster->EnsureRunning();  // a test that failed half-way may have left it down
        FaultScreenTest::TearDown();
    }

    // The test's own connection lost its server too.
    void ReopenAdmin() const {
        QSqlDatabase admin = db->Admin();
        admin.close();
        ASSERT_TRUE(admin.open());
    }

    static OwnPgCluster& Cluster() { return *s_cluster; }
    static QStringList Runs() { return Column(Find<MultiColumnList>("fplRun"), 4); }

    static std::unique_ptr<OwnPgCluster> s_cluster;
};

std::unique_ptr<OwnPgCluster> ServerFault::s_cluster;

// What the operator reads when an action finds the server gone (docs/errors.md).
const QString kServerUnreachable = QStringLiteral(
    "The Database Server Cannot Be Reached. Nothing Was Changed By This Action; Try It Again "
    "When The Server Is Back.");

// Refresh after a restart works at once; Refresh while the server is down says so and
// leaves the board open, and the Refresh after it is back works, without a new login.
TEST_P(ServerFault, TheBoardRefreshesAfterTheServerIsBack) {
    frmPrintMain& board = Board();
    const QStringList runs = Runs();
    ASSERT_FALSE(runs.isEmpty());

    // Restarted while the board sat idle.
    Cluster().Stop();
    Cluster().Start();
    Click("cmdRefresh");
    EXPECT_TRUE(MessageBox::shown().isEmpty()) << LastMessage().text.toStdString();
    EXPECT_EQ(Runs(), runs);

    // Down at the time of Refresh, then back.
    Cluster().Stop();
    Click("cmdRefresh");
    ASSERT_EQ(MessageBox::shown().size(), 1);
    EXPECT_TRUE(LastMessage().text.contains("The Database Server Cannot Be Reached"))
        << LastMessage().text.toStdString();
    EXPECT_EQ(LastMessage().text, kServerUnreachable);
    EXPECT_FALSE(LastMessage().text.contains("SELECT"));
    EXPECT_TRUE(board.isVisible());

    Cluster().Start();
    const qsizetype shown = MessageBox::shown().size();
    Click("cmdRefresh");
    EXPECT_EQ(MessageBox::shown().size(), shown);
    EXPECT_EQ(Runs(), runs);
}

// A print during which the server goes away (before it begins, or in the middle of
// creating the cases) fails with a message and leaves none of its cases; the next Print,
// once the server is back, creates all of them and prints their labels.
TEST_P(ServerFault, APrintCutByTheServerLeavesNoCaseAndTheNextPrintWorks) {
    enum class When { BeforePrint, WhileCreatingCases };
    for (const When when : {When::BeforePrint, When::WhileCreatingCases}) {
        SCOPED_TRACE(when == When::BeforePrint ? "before Print" : "while creating the cases");
        db->Exec(QStringLiteral("DELETE FROM container WHERE ContainerNumber >= ?"), {kFirstCase});
        db->Exec(QStringLiteral("DELETE FROM labeljoblog"));  // no label of the range printed
        const QStringList pdfs = Pdfs();
        frmPrintMain& board = Board();
        MessageBox::clearShown();
        OnPrintScreen(board, [&](frmPrintParms& screen) {
            if (when == When::BeforePrint) {
                Cluster().Stop();
            } else {
                // The test's transaction holds the cases table: the station's insert waits,
                // and the server is stopped under it.
                ASSERT_TRUE(db->Admin().transaction());
                db->Exec(QStringLiteral("LOCK TABLE container IN EXCLUSIVE MODE"));
                Cluster().StopWhenAStatementWaits();
            }
            Print(screen, 40);
            Cluster().WaitForBackgroundStop();
            ASSERT_EQ(MessageBox::shown().size(), 1);
            EXPECT_TRUE(LastMessage().text.contains("connection", Qt::CaseInsensitive) ||
                        LastMessage().text.contains("Cannot Be Reached"))
                << LastMessage().text.toStdString();
            // Also in the middle of the creation: the statement after the one the server
            // broke finds the connection lost under its transaction.
            EXPECT_EQ(LastMessage().text, kServerUnreachable);
            EXPECT_FALSE(LastMessage().text.contains("INSERT"));
            EXPECT_TRUE(screen.isVisible());

            Cluster().Start();
            ReopenAdmin();
            EXPECT_EQ(CasesPrinted(), 0);
            EXPECT_EQ(Pdfs(), pdfs);

            Print(screen, 40);
            EXPECT_EQ(MessageBox::shown().size(), 1) << LastMessage().text.toStdString();
        });
        EXPECT_EQ(CasesPrinted(), 40);
        EXPECT_EQ(Pdfs().size(), pdfs.size() + 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Server, ServerFault, ::testing::Values(TestEngine::Postgres),
                         [](const auto& info) { return EngineName(info.param); });

}  // namespace
