#pragma once

#include "MessageBox.h"
#include "ScreenTest.h"

#include <QDialog>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <map>

class frmPrintMain;

// The screen tour: the demo plant reached as an operator reaches it, one picture per screen
// and message box, one PDF per shipped label format, all in the tour folder
// (TOLVANE_TOUR_DIR, else a temporary folder of this run). scripts/tour.sh runs it for the
// docs; the test run runs it to see that every screen opens and shows something.
class ScreenTour : public DemoPlantScreenTest {
public:
    // Where the pictures and PDFs go.
    static QString Folder();

    // Why a picture of a screen is no picture of it (empty when it is one): too small, a
    // single colour, a screen without a visible control, or one that cuts off a wrapped text
    // (a label lower than its lines).
    static QString EmptyReason(const QWidget& screen, const QImage& picture);

protected:
    void Arrange() override;
    void TearDown() override;

    // The pictures (<name>.png) and PDFs (<format>.pdf) this case must leave: a screen or box
    // that never opened fails the case when it ends.
    void Expect(const QStringList& files) { m_expected = files; }

    // --- Reaching the screens --------------------------------------------------------
    // Logs in through the real login screen at the station, as the user (the demo password).
    void LogInAs(const QString& user, const QString& station);
    // The run board after LogInAs, with the run whose row shows `run` picked and, when
    // given, the grade whose row shows `grade`.
    frmPrintMain& Board(const QString& run = QString(), const QString& grade = QString());
    // The first row of a list with a cell holding the text; fails the test when none does.
    static int RowWith(MultiColumnList* list, const QString& text);

    // Every modal screen of class D opened from now on is handed to `act` (which closes it).
    template <class D>
    static void On(std::function<void(D&)> act) {
        Handlers()[D::staticMetaObject.className()] = [act](QDialog& dialog) {
            act(static_cast<D&>(dialog));
        };
    }

    // --- Pictures --------------------------------------------------------------------
    // Lets the screen load and paint, then writes its picture as <name>.png, a title bar
    // with its caption drawn above it (there is no window manager offscreen). A picture that
    // is empty (EmptyReason) fails the test.
    static void Snap(QWidget& screen, const QString& name);
    // Runs `action` with the program's real message boxes: the first one shown is pictured
    // as <name>.png and answered; the test fails when none (or more than one) is shown.
    static void SnapBox(const QString& name, MsgAnswer answer, const std::function<void()>& action);

    // --- Label PDFs --------------------------------------------------------------------
    // The one PDF the dispatcher wrote for the format since the last call, moved to
    // <format>.pdf in the tour folder; fails the test when there is none or it is empty.
    void KeepLabelPdf(const QString& format);

private:
    static std::map<QString, std::function<void(QDialog&)>>& Handlers();
    static QStringList& Written();  // by this case, in the tour folder

    QStringList m_expected;
    QTemporaryDir m_jobs;  // where the dispatcher writes (QUILLON_PDF_DIR)
    QByteArray m_oldPdfDir;
};
