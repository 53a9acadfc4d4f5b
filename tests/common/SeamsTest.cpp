/*
 * Exercises the seams that stand between the forms and the desktop. In test mode, message boxes
 * are recorded and answered from a queue, while the real box is checked for plain-text display.
 * Guarded turns exceptions into messages and takes the busy count back to zero. The modal runner's
 * test handler, the next-file-name hook of the file dialogs and the platform's date, beep counter
 * and user name overrides are also covered. Tests that set a seam reset it before they end.
 */
#include "Beep.h"
#include "EventGuard.h"
#include "FileDialog.h"
#include "FormServices.h"
#include "MessageBox.h"
#include "ModalRunner.h"
#include "Platform.h"
#include "RecordError.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <stdexcept>

namespace {

class MessageBoxes : public ::testing::Test {
protected:
    // Every test of this fixture runs with message boxes in test mode, so no real window opens.
    // TearDown switches test mode off again for tests that need the real box.
    void SetUp() override { MessageBox::setTestMode(true); }
    void TearDown() override { MessageBox::setTestMode(false); }
};

TEST_F(MessageBoxes, RecordWhatWasShownAndAnswerFromTheQueue) {
    // The queued No answers only the next Show.
    MessageBox::setNextAnswer(MsgAnswer::No);
    EXPECT_EQ(
        MessageBox::Show(QStringLiteral("Delete This Case?"), MsgButtons::YesNo, MsgIcon::Question,
                         QStringLiteral("Confirm"), nullptr, MsgAnswer::No),
        MsgAnswer::No);
    // Nothing queued: the default button answers, or else the first button.
    EXPECT_EQ(MessageBox::Show(QStringLiteral("Sure?"), MsgButtons::YesNo, MsgIcon::Question,
                               QString(), nullptr, MsgAnswer::No),
              MsgAnswer::No);
    // With only the text given, the defaults are an OK button, the exclamation icon and the
    // program's own title, as recorded entry 2 shows.
    EXPECT_EQ(
        MessageBox::Show(QStringLiteral("Both The Server And The Database Must Be Specified")),
        MsgAnswer::Ok);

    const QList<ShownMessage> shown = MessageBox::shown();
    ASSERT_EQ(shown.size(), 3);
    EXPECT_EQ(shown[0].text, QStringLiteral("Delete This Case?"));
    EXPECT_EQ(shown[0].title, QStringLiteral("Confirm"));
    EXPECT_EQ(shown[0].icon, MsgIcon::Question);
    EXPECT_EQ(shown[0].buttons, MsgButtons::YesNo);
    EXPECT_EQ(shown[0].defaultButton, MsgAnswer::No);
    // A null title is replaced by the program's own title.
    EXPECT_EQ(shown[1].title, QStringLiteral("Tolvane"));
    EXPECT_EQ(shown[2].icon, MsgIcon::Exclamation);
    EXPECT_EQ(shown[2].buttons, MsgButtons::Ok);
    EXPECT_EQ(shown[2].title, QStringLiteral("Tolvane"));

    MessageBox::clearShown();
    EXPECT_TRUE(MessageBox::shown().isEmpty());
}

// The real box, answered from inside its own event loop: what it shows is the text as
// given, never markup, whatever a user or a scanner put into it.
TEST(RealMessageBox, ShowsTheTextAsPlainText) {
    // Test mode must be off here, so that Show opens a real QMessageBox for the timer to find.
    MessageBox::setTestMode(false);
    const QString texts[] = {
        QStringLiteral("<b>RBH</b> 803 <img src=\"/etc/passwd\"> & 5 < 6"),
        QStringLiteral("<p>Could Not Login.</p>\r\nOtherwise, Contact Support."),
    };
    for (const QString& text : texts) {
        SCOPED_TRACE(text.toStdString());
        QString shownText;
        Qt::TextFormat shownFormat = Qt::AutoText;
        QString shownTitle;
        // The zero-delay timer fires only once Show's modal loop is running. The lambda then finds
        // the open box as the active modal widget, reads its label and title, and clicks No to end
        // the loop.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) {
                ADD_FAILURE() << "no message box open";
                return;
            }
            // qt_msgbox_label is the object name QMessageBox gives its text label. If the label is
            // not found, shownText stays empty and the equality check below fails.
            if (const auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
                shownText = label->text();
                shownFormat = label->textFormat();
            }
            shownTitle = box->windowTitle();
            box->button(QMessageBox::No)->click();
        });
        EXPECT_EQ(MessageBox::Show(text, MsgButtons::YesNo, MsgIcon::Question), MsgAnswer::No);
        EXPECT_EQ(shownText, text);
        // PlainText rather than AutoText is what keeps the tags and the ampersand text from being
        // rendered as markup.
        EXPECT_EQ(shownFormat, Qt::PlainText);
        EXPECT_EQ(shownTitle, QStringLiteral("Tolvane"));
    }
}

TEST_F(MessageBoxes, GuardTurnsAnExceptionIntoAStopMessageAndCarriesOn) {
    // A Conflict record error and an ordinary failure are both reported as unexpected errors with
    // the stop icon. A lost connection or a full disk shows its own text with the exclamation
    // icon.
    const struct {
        const char* name;
        std::function<void()> handler;
        const char* text;
        MsgIcon icon = MsgIcon::Stop;
    } cases[] = {
        {"record error", [] { throw RecordError(QStringLiteral("Table Grade Is Locked")); },
         "An unexpected error occurred: Table Grade Is Locked"},
        {"a conflict is the program's fault",
         [] { throw RecordError(QStringLiteral("Save failed"), RecordFault::Conflict); },
         "An unexpected error occurred: Save failed"},
        {"a lost server is the plant's condition",
         [] { throw RecordError(QStringLiteral("Server gone"), RecordFault::ConnectionLost); },
         "Server gone", MsgIcon::Exclamation},
        {"a full disk is the plant's condition",
         [] { throw RecordError(QStringLiteral("Disk full"), RecordFault::DiskFull); }, "Disk full",
         MsgIcon::Exclamation},
        {"standard exception", [] { throw std::runtime_error("disk full"); },
         "An unexpected error occurred: disk full"},
        {"anything else", [] { throw 42; }, "An unexpected error occurred: unknown error"},
    };
    // The busy count is shared, so it is brought to zero first. Otherwise the check that Guarded
    // takes the hourglass down would see levels left by other tests.
    while (BusyCount() > 0)
        EndBusy();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MessageBox::clearShown();
        bool after = false;
        // The handler raises the busy count twice before throwing, so Guarded must undo both
        // levels, not just one.
        Guarded(nullptr, [&] {
            BeginBusy();
            BeginBusy();
            c.handler();
        });
        // This line is reached only if the exception did not escape Guarded.
        after = true;
        EXPECT_TRUE(after);
        ASSERT_EQ(MessageBox::shown().size(), 1);
        EXPECT_EQ(MessageBox::shown()[0].text, QString::fromUtf8(c.text));
        EXPECT_EQ(MessageBox::shown()[0].icon, c.icon);
        EXPECT_EQ(MessageBox::shown()[0].title, QStringLiteral("Tolvane"));
        EXPECT_EQ(BusyCount(), 0);  // the hourglass the handler left is taken down
    }
    MessageBox::clearShown();
    int runs = 0;
    // A handler that does not throw runs exactly once and shows nothing.
    Guarded(nullptr, [&] { ++runs; });
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(MessageBox::shown().isEmpty());
}

TEST(ModalRunnerSeam, TheTestHandlerActsOnTheOpenDialog) {
    QDialog dialog;
    auto* ok = new QPushButton(QStringLiteral("OK"), &dialog);
    QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    bool wasVisible = false;
    // The handler is called while Exec has the dialog open. It therefore sees the dialog visible
    // and can close it with the dialog's own button.
    ModalRunner::setTestHandler([&](QDialog& opened) {
        wasVisible = opened.isVisible();
        ok->click();
    });
    EXPECT_EQ(ModalRunner::Exec(dialog), QDialog::Accepted);
    EXPECT_TRUE(wasVisible);
    EXPECT_FALSE(dialog.isVisible());

    // A handler that leaves the dialog open makes Exec close it and report Rejected.
    ModalRunner::setTestHandler([](QDialog&) {});  // leaves it open: closed for it
    EXPECT_EQ(ModalRunner::Exec(dialog), QDialog::Rejected);
    EXPECT_FALSE(dialog.isVisible());
    // An empty function removes the test handler.
    ModalRunner::setTestHandler({});
}

TEST(FileDialogSeam, TheNextFileNameIsUsedOnce) {
    FileDialog::setNextFileName(QStringLiteral("/labels/case 'A'.btw"));
    EXPECT_EQ(FileDialog::GetOpenFileName(nullptr, QString(), QString(), QString()),
              QStringLiteral("/labels/case 'A'.btw"));
    // An empty next name stands for a cancelled dialog, and the open call returns an empty string.
    FileDialog::setNextFileName(QString());  // a cancelled dialog
    EXPECT_EQ(FileDialog::GetOpenFileName(nullptr, QString(), QString(), QString()), QString());
    // The same next name answers a save dialog ("Save As").
    FileDialog::setNextFileName(QStringLiteral("/labels/case B.btw"));
    EXPECT_EQ(
        FileDialog::GetSaveFileName(nullptr, QString(), QStringLiteral("Untitled.btw"), QString()),
        QStringLiteral("/labels/case B.btw"));
    FileDialog::setNextFileName(QStringLiteral("x"));
    // clearNextFileName drops a name that was set but never used.
    FileDialog::clearNextFileName();
    // (no next name now: a real dialog would open, which a test never does)
}

TEST(PlatformSeam, TodayBeepAndUserName) {
    Platform::setTestToday(QDate(2010, 3, 1));
    EXPECT_EQ(Platform::Today(), QDate(2010, 3, 1));
    // An invalid date turns the override off, so Today follows the real current date again.
    Platform::setTestToday(QDate());
    EXPECT_EQ(Platform::Today(), QDate::currentDate());

    // The check compares against the earlier count rather than an absolute value.
    const int before = Platform::beepCount();
    Platform::Beep();
    EXPECT_EQ(Platform::beepCount(), before + 1);

    // The override text comes back unchanged, with nothing trimmed from it.
    Platform::setTestOsUserName(QStringLiteral("packer \0"));
    EXPECT_EQ(Platform::RawOsUserName(), QStringLiteral("packer \0"));
    // nullopt removes the override, so the real account name is read.
    Platform::setTestOsUserName(std::nullopt);
    EXPECT_FALSE(Platform::RawOsUserName().isEmpty());  // the account running the tests
}

}  // namespace
