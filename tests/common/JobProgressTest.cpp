/*
 * Tests InputBlock, which stops keys and clicks from reaching the windows that were shown when it
 * was created, and frmJobProgress, a modal progress window whose Run blocks until Finish is
 * called. Run does not return until the job ends, so the tests drive the window from timers inside
 * its event loop. OnceShown polls until the window is visible and then acts. The progress test
 * also checks that the wait pointer held by a BusyScope turns into an arrow while the window shows
 * and comes back afterwards.
 */
#include "FormServices.h"
#include "InputBlock.h"
#include "frmJobProgress.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <functional>
#include <memory>

namespace {

// A shown, active window with a button and a box, counting the button's clicks.
struct Window {
    Window() {
        auto* layout = new QVBoxLayout(&widget);
        layout->addWidget(box = new QLineEdit(&widget));
        layout->addWidget(button = new QPushButton(QStringLiteral("&Go"), &widget));
        // clicks counts actual clicked signals, so a click the block drops leaves it at 0.
        QObject::connect(button, &QPushButton::clicked, [this] { ++clicks; });
        widget.show();
        QApplication::setActiveWindow(&widget);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&widget));
        box->setFocus();
    }
    // Clicks the button and types "12" into the box, so both the count and the text show whether
    // input got through.
    void Act() const {
        QTest::mouseClick(button, Qt::LeftButton);
        QTest::keyClicks(box, QStringLiteral("12"));
    }

    QWidget widget;
    QLineEdit* box = nullptr;
    QPushButton* button = nullptr;
    int clicks = 0;
};

// What the operator does at a window shown before the block is dropped; a window shown
// later takes it; after the block all windows take it again.
TEST(InputBlock, DropsInputToTheWindowsShownWhenItWasMade) {
    Window before;
    {
        const InputBlock block;
        before.Act();
        EXPECT_EQ(before.clicks, 0);
        EXPECT_EQ(before.box->text(), "");

        // after is created while the block lives, so it is not among the windows the block holds
        // and still takes input.
        Window after;
        after.Act();
        EXPECT_EQ(after.clicks, 1);
        EXPECT_EQ(after.box->text(), "12");
    }
    // after took activation and focus while it was shown, so both are set back on before before
    // acting again.
    QApplication::setActiveWindow(&before.widget);
    before.box->setFocus();
    before.Act();
    EXPECT_EQ(before.clicks, 1);
    EXPECT_EQ(before.box->text(), "12");
}

// Runs `act` once the progress window shows, while it runs.
void OnceShown(frmJobProgress& window, const std::function<void()>& act) {
    // The timer is a child of the window and dies with it; its 10 ms ticks run inside Run's event
    // loop.
    auto* poll = new QTimer(&window);
    QObject::connect(poll, &QTimer::timeout, &window, [poll, &window, act] {
        if (window.isVisible()) {
            // Stopping before calling act keeps act from running a second time if act itself spins
            // the event loop.
            poll->stop();
            act();
        }
    });
    poll->start(10);
}

TEST(JobProgressWindow, AJobThatEndsAtOnceShowsNoWindow) {
    Window screen;
    frmJobProgress window(&screen.widget, QStringLiteral("Cases 1 To 2 On Zebra"),
                          QStringLiteral("Labels"));
    bool shown = false;
    OnceShown(window, [&shown] { shown = true; });
    // The zero-delay Finish fires as soon as Run's loop starts; the checks show that a job ending
    // that fast never shows the window.
    QTimer::singleShot(0, &window, &frmJobProgress::Finish);
    window.Run();
    EXPECT_FALSE(shown);
    EXPECT_FALSE(window.isVisible());
}

// A job that runs on: the window shows what prints, the counts, the time, and Cancel, which
// asks for the job to stop and waits for its end; the arrow pointer while it shows.
TEST(JobProgressWindow, ALongerJobShowsCountsTimeAndCancel) {
    Window screen;
    // One busy span is held over both runs, so the test can check that the window swaps the wait
    // pointer for an arrow and gives the wait pointer back when it closes.
    const BusyScope busy;
    for (const bool byEscape : {false, true}) {
        SCOPED_TRACE(byEscape ? "Escape" : "Cancel");
        frmJobProgress window(&screen.widget, QStringLiteral("Cases 5021 To 8020 On Zebra"),
                              QStringLiteral("Labels"));
        QSignalSpy cancelled(&window, &frmJobProgress::cancelRequested);
        QObject::connect(&window, &frmJobProgress::cancelRequested, &window,
                         [&window] { QTimer::singleShot(0, &window, &frmJobProgress::Finish); });
        QStringList seen;
        Qt::CursorShape pointer = Qt::WaitCursor;
        OnceShown(window, [&] {
            const auto text = [&window](const char* name) {
                return window.findChild<QLabel*>(QString::fromLatin1(name))->text();
            };
            auto* bar = window.findChild<QProgressBar*>(QStringLiteral("prgDrawn"));
            seen << window.windowTitle() << text("lblWhat") << text("lblCount");
            window.ShowCounts(1200, 6000);
            seen << text("lblCount") << QString::number(bar->value());
            // A total of 0 drops the "Of" part from the count text, and the bar's maximum then
            // reads 0.
            window.ShowCounts(75, 0);
            seen << text("lblCount") << QString::number(bar->maximum());
            EXPECT_TRUE(text("lblElapsed").startsWith(QStringLiteral("Elapsed: 0:0")));
            EXPECT_TRUE(window.isModal());
            pointer = QApplication::overrideCursor()->shape();
            if (byEscape)
                QTest::keyClick(&window, Qt::Key_Escape);
            else
                QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("cmdCancel")),
                                  Qt::LeftButton);
            // After the cancel the label reads "Cancelling..." and Cancel is disabled, so a second
            // press can't send cancelRequested again; the count of 1 below confirms it.
            seen << text("lblCount");
            EXPECT_FALSE(window.findChild<QPushButton*>(QStringLiteral("cmdCancel"))->isEnabled());
        });
        window.Run();

        EXPECT_EQ(seen, QStringList({"Printing Labels", "Cases 5021 To 8020 On Zebra",
                                     "Starting The Label Program...", "1200 Of 6000 Labels Drawn",
                                     "200", "75 Labels Drawn", "0", "Cancelling..."}));
        EXPECT_EQ(cancelled.count(), 1);
        EXPECT_EQ(pointer, Qt::ArrowCursor);
        EXPECT_FALSE(window.isVisible());
        EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    }
}

}  // namespace
