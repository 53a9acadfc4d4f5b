#include "FaultScreenTest.h"
#include "MessageBox.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFileInfo>

namespace {

// The dispatcher the program finds beside itself missing, crashing or hanging: the print
// says why the labels did not print, keeps the cases it created (the operator prints the
// same range again), and the next print with a working dispatcher prints them, each case
// still once.
class DispatcherFault : public FaultScreenTest {};

TEST_P(DispatcherFault, APrintSaysWhyNothingPrintedAndTheSameRangePrintsOnceItWorks) {
    const QString dispatcher = QCoreApplication::applicationDirPath() + QStringLiteral("/Quillon");
    const struct {
        const char* fault;
        std::function<void(DispatcherInPlace&)> arrange;
        const char* reason;
        QString told;  // the reason's line of the message
    } cases[] = {
        {"missing", [](DispatcherInPlace& d) { d.Remove(); },
         "the label program could not be started: ",
         QStringLiteral("the label program could not be started: %1: No such file or directory")
             .arg(dispatcher)},
        {"crashing", [](DispatcherInPlace& d) { d.UseScript("kill -SEGV $$"); },
         "the label program ended abnormally (it crashed or was stopped)",
         QStringLiteral("the label program ended abnormally (it crashed or was stopped)")},
        {"failing",
         [](DispatcherInPlace& d) { d.UseScript("echo 'Quillon: out of paper' >&2; exit 4"); },
         "Quillon: out of paper", QStringLiteral("Quillon: out of paper")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        db->Exec(QStringLiteral("DELETE FROM container WHERE ContainerNumber >= ?"), {kFirstCase});
        db->Exec(QStringLiteral("DELETE FROM labeljoblog"));  // no label of the range printed
        MessageBox::clearShown();
        frmPrintMain& board = Board();
        OnPrintScreen(board, [&](frmPrintParms& screen) {
            c.arrange(m_dispatcher);
            Print(screen, 12);
            ASSERT_EQ(MessageBox::shown().size(), 1);
            EXPECT_EQ(LastMessage().title, "Labels Not Printed");
            EXPECT_TRUE(LastMessage().text.startsWith(
                QStringLiteral("The Labels Of Cases %1 To %2 Were Not Printed!\n")
                    .arg(kFirstCase)
                    .arg(kFirstCase + 11)));
            EXPECT_TRUE(LastMessage().text.contains(QString::fromUtf8(c.reason)))
                << LastMessage().text.toStdString();
            EXPECT_EQ(LastMessage().text,
                      QStringLiteral("The Labels Of Cases %1 To %2 Were Not Printed!\n%3\nThe "
                                     "Cases Are Saved: Print The Same Range Again Once The "
                                     "Printer Is Ready.")
                          .arg(kFirstCase)
                          .arg(kFirstCase + 11)
                          .arg(c.told));
            EXPECT_EQ(CasesPrinted(), 12);  // kept, as the message says
            EXPECT_TRUE(Pdfs().isEmpty());

            m_dispatcher.UseReal();
            Print(screen, 12);
            EXPECT_EQ(MessageBox::shown().size(), 1) << LastMessage().text.toStdString();
        });
        EXPECT_EQ(CasesPrinted(), 12);
        EXPECT_EQ(Pdfs().size(), 1);
        for (const QString& pdf : Pdfs())
            QFile::remove(m_pdfFolder.filePath(pdf));
    }
}

// A dispatcher that hangs is stopped at the job's time-out (the sample job's 30 seconds),
// and what it would have done later never happens.
TEST_P(DispatcherFault, AHangingDispatcherIsStoppedAtItsTimeOut) {
    const QString late = m_pdfFolder.filePath(QStringLiteral("late.pdf"));
    m_dispatcher.UseScript(QStringLiteral("sleep 45; touch '%1'").arg(late).toUtf8());
    frmPrintMain& board = Board();
    OnPrintScreen(board, [&](frmPrintParms& screen) {
        Click(&screen, "cmdSample");
        ASSERT_EQ(MessageBox::shown().size(), 1);
        EXPECT_EQ(LastMessage().text,
                  "The Sample Labels Were Not Printed!\nthe label program did not finish "
                  "within 30 seconds and was stopped");
        EXPECT_TRUE(screen.isVisible());
    });
    EXPECT_FALSE(QFileInfo::exists(late));
}

INSTANTIATE_ON_SQLITE(DispatcherFault);

}  // namespace
