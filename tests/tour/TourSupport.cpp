/*
 * Drives the demo plant's screens for the tour and records what each one leaves behind. Arrange
 * points the login settings at a link to this run's demo database, fixes the day and the printers,
 * sends PDF output to a per-case temporary folder, and routes every modal dialog to a handler
 * registered through On. Snap and SnapBox write PNG pictures into Folder, and KeepLabelPdf moves
 * one dispatched PDF there; each adds the file's name to Written. TearDown then checks Written
 * against the list given to Expect, fails on recorded message boxes and restores the PDF folder
 * variable. Handlers and Written are function-local statics, so they are cleared at both ends of
 * each case to keep cases apart.
 */
#include "TourSupport.h"

#include "Database.h"
#include "DemoPlant.h"
#include "LoginSettings.h"
#include "MultiColumnList.h"
#include "Platform.h"
#include "Printers.h"
#include "PrintingTestSupport.h"
#include "Session.h"
#include "frmPrintMain.h"
#include "frmUserLogin.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

namespace {

// Passed twice to setTestPrinters, once in the printer list and once as the entry chosen among
// them.
const QString kPdfEntry = QStringLiteral("PDF Folder");

// The picture of a window with its caption on a plain title bar above it.
QImage WithTitleBar(const QImage& client, const QString& title) {
    // The caption strip is 26 pixels tall and the client image is drawn below it, so an 800x600
    // grab becomes an 800x626 picture.
    const int bar = 26;
    QImage framed(client.width(), client.height() + bar, QImage::Format_RGB32);
    // The fill colours the bar, and the client image then covers everything below it.
    framed.fill(QColor(0x3a, 0x4a, 0x5e));
    QPainter painter(&framed);
    painter.drawImage(0, bar, client);
    QFont font = QApplication::font();
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    // The caption is inset 8 pixels on each side and centred vertically in the bar.
    painter.drawText(QRect(8, 0, client.width() - 16, bar), Qt::AlignVCenter | Qt::AlignLeft,
                     title);
    return framed;
}

// A box outside SnapBox (recorded by the test double) is one the tour did not mean to cause.
void FailOnOtherBoxes() {
    // MessageBox::shown() holds the boxes the test double recorded. SnapBox calls this before it
    // switches to real boxes, and TearDown calls it at the end, so every recorded box fails the
    // case.
    for (const ShownMessage& message : MessageBox::shown())
        ADD_FAILURE() << "unexpected message box " << message.title.toStdString() << ": "
                      << message.text.toStdString();
}

}  // namespace

// The folder is worked out once per process. The environment variable wins; otherwise a static
// temporary folder supplies the path. The path is created and made absolute, so later filePath
// calls do not depend on the working directory.
QString ScreenTour::Folder() {
    static const QString folder = [] {
        QString chosen = qEnvironmentVariable("TOLVANE_TOUR_DIR");
        if (chosen.isEmpty()) {
            // Static so the folder is not removed when the lambda returns; every case of the run
            // shares it.
            static QTemporaryDir own;
            chosen = own.path();
        }
        QDir().mkpath(chosen);
        return QDir(chosen).absolutePath();
    }();
    return folder;
}

// The checks run cheapest first and return the first reason found; an empty string means the
// picture counts as a picture of the screen.
QString ScreenTour::EmptyReason(const QWidget& screen, const QImage& picture) {
    // A 100x80 picture fails here on its width, while a 120x60 one goes on to the colour check.
    if (picture.width() < 120 || picture.height() < 60)
        return QStringLiteral("the picture is only %1x%2")
            .arg(picture.width())
            .arg(picture.height());
    // Converting to RGB32 makes every scanline an array of QRgb, which the reinterpret_cast below
    // relies on.
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
    const QRgb first = rgb.pixel(0, 0);
    bool oneColour = true;
    // The outer condition stops scanning rows as soon as the inner loop finds one differing pixel.
    for (int y = 0; y < rgb.height() && oneColour; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x) {
            if (line[x] != first) {
                oneColour = false;
                break;
            }
        }
    }
    if (oneColour)
        return QStringLiteral("the picture is a single colour");
    // findChildren searches recursively, so any visible descendant, not only a direct child,
    // counts as a shown control.
    const QList<QWidget*> children = screen.findChildren<QWidget*>();
    const bool shown = std::any_of(children.begin(), children.end(),
                                   [](const QWidget* child) { return child->isVisible(); });
    if (!shown)
        return QStringLiteral("the screen shows no control");
    for (const QLabel* label : screen.findChildren<QLabel*>()) {
        // A word-wrapped label shorter than heightForWidth at its current width cuts off lines.
        // For example, a label 20 pixels tall whose text needs 40 is reported as "20 of 40".
        if (label->isVisible() && label->wordWrap() &&
            label->height() < label->heightForWidth(label->width()))
            return QStringLiteral("the text of %1 is cut: %2 of %3 pixels high")
                .arg(label->objectName())
                .arg(label->height())
                .arg(label->heightForWidth(label->width()));
    }
    return {};
}

void ScreenTour::Arrange() {
    // The login screen's connection as the demo set-up leaves it: the demo file by name in
    // the data folder (here a link to this run's copy of the demo plant).
    QDir().mkpath(Database::LocalDataFolder());
    // The demo file name is resolved inside the local data folder, which is created just above.
    const QString demo = QDir(Database::LocalDataFolder()).filePath(DemoPlant::FileName);
    // Any earlier link or file at this path is removed first, because QFile::link returns false
    // when the link name already exists.
    QFile::remove(demo);
    ASSERT_TRUE(QFile::link(db->Name(), demo));
    SaveSettingText(QStringLiteral("Server"), QStringLiteral("(local)"));
    SaveSettingText(QStringLiteral("Database"), QString::fromLatin1(DemoPlant::FileName));

    // A day of the demo's season, so that dates on the screens and labels stay put.
    Platform::setTestToday(QDate(2011, 10, 4));

    // A station with a label printer beside the PDF folder; the labels land in the folder.
    Printers::setTestPrinters({QStringLiteral("Zebra ZT410"), kPdfEntry}, kPdfEntry);
    // The previous value is kept, with a null value meaning the variable was unset, so TearDown
    // can either restore it or unset it.
    m_oldPdfDir = qgetenv("QUILLON_PDF_DIR");
    // Every PDF the dispatcher writes lands in this case's own temporary folder, which
    // KeepLabelPdf then searches.
    qputenv("QUILLON_PDF_DIR", m_jobs.path().toUtf8());

    // Both registries are static and outlive a case, so they start empty here before On registers
    // this case's handlers.
    Handlers().clear();
    Written().clear();
    // Each modal dialog is looked up by its most-derived class name; a dialog with no registered
    // handler fails the case.
    OnModal<QDialog>([](QDialog& dialog) {
        const auto handler = Handlers().find(dialog.metaObject()->className());
        ASSERT_NE(handler, Handlers().end())
            << "the tour does not expect " << dialog.metaObject()->className();
        handler->second(dialog);
    });
}

void ScreenTour::TearDown() {
    // An expected file missing from Written means its screen or box never reached Snap, SnapBox or
    // KeepLabelPdf.
    for (const QString& file : m_expected) {
        if (!Written().contains(file))
            ADD_FAILURE() << file.toStdString() << " was not made: its screen did not open";
    }
    Written().clear();
    // Boxes recorded in test mode since the last check fail the case.
    FailOnOtherBoxes();
    Handlers().clear();
    // A null value means the variable was unset before Arrange, so it is removed rather than set
    // to empty.
    if (m_oldPdfDir.isNull())
        qunsetenv("QUILLON_PDF_DIR");
    else
        qputenv("QUILLON_PDF_DIR", m_oldPdfDir);
    // The base teardown runs last, after the tour's own checks.
    DemoPlantScreenTest::TearDown();
}

QStringList& ScreenTour::Written() {
    static QStringList written;
    return written;
}

std::map<QString, std::function<void(QDialog&)>>& ScreenTour::Handlers() {
    static std::map<QString, std::function<void(QDialog&)>> handlers;
    return handlers;
}

void ScreenTour::LogInAs(const QString& user, const QString& station) {
    // The station switch is set on the session before Open, so it is already in place when the
    // login screen is created.
    Session::instance().CommandLine = QStringLiteral("-STATION:") + station;
    frmUserLogin& login = Open<frmUserLogin>();
    // The spy is attached before the click so an emission during Click is counted; exactly one
    // emission means the login succeeded.
    QSignalSpy succeeded(&login, &frmUserLogin::LoginSucceeded);
    Type("txtUserName", user);
    Type("txtPassword", QString::fromLatin1(DemoPlant::Password));
    Click("cmdLogin");
    ASSERT_EQ(succeeded.count(), 1) << "the login of " << user.toStdString() << " failed";
}

frmPrintMain& ScreenTour::Board(const QString& run, const QString& grade) {
    // Opened at a fixed 900x620, so pictures of the board have the same size on every run.
    frmPrintMain& board = Open<frmPrintMain>(QSize(900, 620));
    if (!run.isEmpty()) {
        // An empty run skips this pick. RowWith throws when no row shows the text, which ends the
        // test here.
        auto* runs = Find<MultiColumnList>("fplRun");
        ClickRow(runs, RowWith(runs, run));
    }
    if (!grade.isEmpty()) {
        auto* grades = Find<MultiColumnList>("fplGrades");
        ClickRow(grades, RowWith(grades, grade));
    }
    return board;
}

// Scans row by row, then column by column, and returns the first row with any cell containing the
// text as a substring, so "A1" also matches a cell reading "A12".
int ScreenTour::RowWith(MultiColumnList* list, const QString& text) {
    for (int row = 0; row < list->RowCount(); ++row) {
        for (int column = 0; column < list->columnCount(); ++column) {
            if (list->CellText(row, column).contains(text))
                return row;
        }
    }
    ADD_FAILURE() << "no row of " << list->objectName().toStdString() << " shows "
                  << text.toStdString();
    // The throw stops the caller, since there is no row index to return; ADD_FAILURE has already
    // recorded the reason.
    throw std::logic_error("no such row");
}

void ScreenTour::Snap(QWidget& screen, const QString& name) {
    // Only a visible screen can be waited on for exposure; a hidden one is grabbed as it is.
    if (screen.isVisible()) {
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&screen)) << name.toStdString();
    }
    // Loads that end on a queued call and the first paint.
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
    const QImage picture = screen.grab().toImage();
    // An empty picture fails the test but is still written, so the file can be inspected.
    const QString empty = EmptyReason(screen, picture);
    EXPECT_TRUE(empty.isEmpty()) << name.toStdString() << ": " << empty.toStdString();
    // The name is recorded even if saving fails, so a failed save shows up as its own failure
    // rather than as a screen that never opened.
    Written() << name + QStringLiteral(".png");
    const QString file = QDir(Folder()).filePath(name + QStringLiteral(".png"));
    QString title = screen.windowTitle();
    // Qt's [*] placeholder becomes an asterisk for a modified window and disappears otherwise.
    title.replace(QStringLiteral("[*]"),
                  screen.isWindowModified() ? QStringLiteral("*") : QString());
    EXPECT_TRUE(WithTitleBar(picture, title).save(file, "PNG")) << file.toStdString();
}

void ScreenTour::SnapBox(const QString& name, MsgAnswer answer,
                         const std::function<void()>& action) {
    // The real boxes, as the program shows them: this timer pictures and answers each.
    FailOnOtherBoxes();
    // With test mode off, the program shows real QMessageBox windows, which the timer finds as the
    // active modal widget.
    MessageBox::setTestMode(false);
    int shown = 0;
    QTimer watch;
    // The lambda captures the timer, the counter and the name by reference. It runs inside the
    // box's own event loop while action() is blocked.
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        watch.stop();  // the picture waits for the box: no second look meanwhile
        QAbstractButton* button = nullptr;
        // Only the first box is pictured and answered as asked. Any later box fails the test and
        // is rejected, so action() can still return.
        if (++shown == 1) {
            Snap(*box, name);
            button = MessageBox::ButtonFor(box, answer);
            EXPECT_NE(button, nullptr) << name.toStdString() << " has no such button";
        } else {
            ADD_FAILURE() << name.toStdString() << ": another box: " << box->text().toStdString();
        }
        // When no button matches the answer, the box is rejected instead, so its modal loop still
        // ends.
        if (button)
            button->click();
        else
            box->reject();
        // Restarts with the 20 ms interval set below, ready to catch a further box.
        watch.start();
    });
    // Polls every 20 ms; a tick can only fire once action() enters an event loop, such as the
    // box's own.
    watch.start(20);
    action();
    // Test mode is restored after action() returns, so later boxes are recorded again instead of
    // shown.
    watch.stop();
    MessageBox::setTestMode(true);
    // A count of zero means action() showed no box; any second box has already been reported
    // above.
    EXPECT_EQ(shown, 1) << name.toStdString() << ": message boxes shown";
}

void ScreenTour::KeepLabelPdf(const QString& format) {
    // Matches files ending in -<format>.pdf; for example, format "X" matches "job7-X.pdf" but not
    // "job7-XY.pdf".
    const QStringList written =
        QDir(m_jobs.path())
            .entryList({QStringLiteral("*-") + format + QStringLiteral(".pdf")}, QDir::Files);
    // Exactly one file must match; otherwise the folder's contents are printed and the case stops
    // here.
    ASSERT_EQ(written.size(), 1) << format.toStdString() << ": "
                                 << FilesIn(m_jobs.path()).join(u' ').toStdString();
    Written() << format + QStringLiteral(".pdf");
    const QString target = QDir(Folder()).filePath(format + QStringLiteral(".pdf"));
    // A file left by an earlier tour run is removed first, because QFile::rename fails when the
    // target exists.
    QFile::remove(target);
    // Moving the file out of the jobs folder means the next call for the same format finds only
    // the new file.
    ASSERT_TRUE(QFile::rename(QDir(m_jobs.path()).filePath(written.first()), target));
    // More than 1000 bytes and at least one page rule out an empty or unreadable PDF.
    EXPECT_GT(QFileInfo(target).size(), 1000) << target.toStdString();
    EXPECT_GT(PdfPageCount(target), 0) << target.toStdString();
}
