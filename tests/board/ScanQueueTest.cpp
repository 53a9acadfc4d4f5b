// The scanner port's queue of scans without a port: screens that note what they are
// handed, and act while they handle a scan.
#include "ScanQueue.h"
#include "ScanReceiver.h"

#include <gtest/gtest.h>

#include <QList>
#include <QScopeGuard>
#include <QStringList>

#include <algorithm>
#include <functional>
#include <stdexcept>

namespace {

class Screen : public ScanReceiver {
public:
    // Records every scan and its second text in order and tracks how deeply it is nested, so a
    // test can see whether the queue ever called a screen again while it was still handling a
    // scan.
    void SerialDispatch(const QString& sScan, const QString& sWt) override {
        ++m_depth;
        // The guard lowers the depth even when onScan throws, so a screen that failed does not
        // look nested on its next call.
        const auto leave = qScopeGuard([this] { --m_depth; });
        deepest = std::max(deepest, m_depth);
        scans << sScan;
        wts << sWt;
        if (onScan)
            onScan(sScan);
    }

    QStringList scans;
    QStringList wts;
    int deepest = 0;
    std::function<void(const QString&)> onScan;

private:
    int m_depth = 0;
};

// The queue over the screens registered in this order (the list may change meanwhile).
class ScanQueueTest : public ::testing::Test {
public:
    // The queue looks its targets up through this lambda each time, by 1-based position, so a test
    // can change m_registered during a delivery. A position past the end of the list gives
    // nullptr.
    ScanQueue m_queue{[this](int position) {
        return position <= m_registered.size() ? m_registered[position - 1] : nullptr;
    }};
    Screen m_first, m_second, m_third;
    QList<Screen*> m_registered{&m_first, &m_second, &m_third};
};

// Only positions 1 and 2 receive scans; the third screen gets them only once one of the first two
// is removed. A Deliver called while the first screen is handling A delivers nothing into it. That
// call returns with all scans still pending, and the outer Deliver then hands them out in order.
TEST_F(ScanQueueTest, ScansGoInOrderToTheFirstTwoScreensWhateverHappensMeanwhile) {
    struct Case {
        const char* what;
        QStringList added;                                // before Deliver
        std::function<void(ScanQueueTest&)> onFirstScan;  // the first screen's work on "A"
        QStringList first, second, third;                 // what each screen took
    };
    const Case cases[] = {
        {"scans added before", {"A", "B"}, {}, {"A", "B"}, {"A", "B"}, {}},
        {"an empty scan is a scan", {"", "B"}, {}, {"", "B"}, {"", "B"}, {}},
        {"scans arriving while the first screen is busy wait and follow",
         {"A"},
         [](ScanQueueTest& t) {
             EXPECT_TRUE(t.m_queue.IsBusy(1));
             EXPECT_FALSE(t.m_queue.IsBusy(2));
             t.m_queue.Add("B", "N");
             t.m_queue.Add("C", "N");
             t.m_queue.Deliver();  // the notification of B and C, while A is handled
             // Three, not two: A still counts as pending until both screens have taken it.
             EXPECT_EQ(t.m_queue.Pending(), 3);
         },
         {"A", "B", "C"},
         {"A", "B", "C"},
         {}},
        {"the second screen unregistered meanwhile gets nothing more; the third moves up",
         {"A", "B"},
         [](ScanQueueTest& t) { t.m_registered.removeAt(1); },
         {"A", "B"},
         {},
         {"A", "B"}},
        {"the screens all gone, the waiting scans with them",
         {"A", "B"},
         [](ScanQueueTest& t) {
             t.m_registered.clear();
             // Clearing drops B, and A, though already being handled by the first screen, never
             // reaches the second.
             t.m_queue.Clear();
         },
         {"A"},
         {},
         {}},
    };
    for (const Case& c : cases) {
        // The same fixture and queue serve every row, so the registrations and each screen's
        // records are reset first; the queue is expected to be empty after the previous row.
        m_registered = {&m_first, &m_second, &m_third};
        for (Screen* screen : m_registered)
            *screen = Screen();
        m_first.onScan = [&](const QString& scan) {
            if (scan == "A" && c.onFirstScan)
                c.onFirstScan(*this);
        };
        for (const QString& scan : c.added)
            m_queue.Add(scan, "N");
        m_queue.Deliver();

        EXPECT_EQ(m_first.scans, c.first) << c.what;
        EXPECT_EQ(m_second.scans, c.second) << c.what;
        EXPECT_EQ(m_third.scans, c.third) << c.what;
        EXPECT_EQ(m_first.wts, QStringList(c.first.size(), "N")) << c.what;
        EXPECT_EQ(m_first.deepest, 1) << c.what;  // never entered twice
        EXPECT_EQ(m_queue.Pending(), 0) << c.what;
        EXPECT_FALSE(m_queue.IsBusy(1)) << c.what;
        EXPECT_FALSE(m_queue.IsBusy(2)) << c.what;
    }
}

TEST_F(ScanQueueTest, AScanHandedOverKeepsItsSecondText) {
    // The second text is passed unchanged to each screen that takes the scan.
    m_queue.Add("A", "Y");
    m_queue.Deliver();
    EXPECT_EQ(m_first.wts, QStringList{"Y"});
    EXPECT_EQ(m_second.wts, QStringList{"Y"});
}

TEST_F(ScanQueueTest, WithoutScreensAScanIsDropped) {
    // With no screen at position 1 the scan is dropped rather than kept: a screen registered
    // afterwards receives nothing.
    m_registered.clear();
    m_queue.Add("LOST", "N");
    m_queue.Deliver();
    EXPECT_EQ(m_queue.Pending(), 0);
    m_registered = {&m_first};
    m_queue.Deliver();
    EXPECT_TRUE(m_first.scans.isEmpty());
}

// A screen that fails keeps the scan first in line for it; a screen that took it already
// does not get it twice.
TEST_F(ScanQueueTest, AScreenThatFailsGetsTheScanAgainBeforeTheNextOne) {
    // Each position is tried in turn as the failing one. The failing screen throws once and
    // Deliver lets the exception out. The scan stays pending and no screen is left busy. The next
    // Deliver first gives the failing screen X again, then Y. The other screen gets X only once.
    for (Screen* failing : {&m_first, &m_second}) {
        SCOPED_TRACE(failing == &m_first ? "the first screen fails" : "the second fails");
        m_first = Screen();
        m_second = Screen();
        int failures = 1;
        failing->onScan = [&failures](const QString&) {
            // The post-decrement makes the throw happen on the first call only.
            if (failures-- > 0)
                throw std::runtime_error("out of order");
        };
        m_queue.Add("X", "N");
        EXPECT_THROW(m_queue.Deliver(), std::runtime_error);
        EXPECT_EQ(m_queue.Pending(), 1);
        EXPECT_FALSE(m_queue.IsBusy(1));
        EXPECT_FALSE(m_queue.IsBusy(2));

        m_queue.Add("Y", "N");
        m_queue.Deliver();
        EXPECT_EQ(failing->scans, QStringList({"X", "X", "Y"}));
        Screen& other = failing == &m_first ? m_second : m_first;
        EXPECT_EQ(other.scans, QStringList({"X", "Y"}));
        EXPECT_EQ(m_queue.Pending(), 0);
    }
}

}  // namespace
