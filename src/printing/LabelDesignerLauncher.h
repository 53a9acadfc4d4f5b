#pragma once

#include <QPointer>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <optional>

// Opening a grade's label format in the label designer (the "&BarTender" command of the
// print parameters screen), and closing a designer this program started.
//
// The designer is a program of its own: by default Tolvane's own designer beside tolvane
// (DefaultBarTenderPath, src/session), or whatever -BTPATH= names. Its command text is
// the session's path, then " /f=" and the format file between double quotes. No shell
// reads it: the text is split into the program and its one argument (SplitDesignerCommand).

// The command text: `designerPath` alone when `formatFile` is empty, otherwise
// designerPath + " /f=\"" + formatFile + "\"".
QString BuildLabelDesignerCommand(const QString& designerPath, const QString& formatFile);

// A command text as a program and its arguments, without a shell:
// - a text starting with a double quote names the program up to the next double quote
//   (the default path is written that way); what follows, trimmed, is the one argument;
// - otherwise the program is everything before the first " /f=" (a path may hold blanks,
//   as -BTPATH= takes them), trimmed, and the argument starts at "/f=";
// - no argument when nothing follows the program.
struct DesignerCommand {
    QString program;
    QStringList arguments;
};
DesignerCommand SplitDesignerCommand(const QString& command);

// What the designer is told besides its command line, through its environment: the
// plant's label data source (the session's) and the grade whose format it opens, so that
// it can show the label with the grade's own cases, and the station and login that started
// it, for the record of its test labels. A designer named by -BTPATH= that does not know
// these simply ignores them.
struct DesignerContext {
    QString dataSource;  // empty: none
    int gradeId = 0;     // 0: none
    QString stationCode;
    QString loginName;
};
inline constexpr char kDesignerDataSourceVariable[] = "TOLVANE_DESIGNER_DATA_SOURCE";
inline constexpr char kDesignerGradeVariable[] = "TOLVANE_DESIGNER_GRADE_ID";
inline constexpr char kDesignerStationVariable[] = "TOLVANE_DESIGNER_STATION";
inline constexpr char kDesignerLoginVariable[] = "TOLVANE_DESIGNER_LOGIN";

// How long a designer asked to quit (SIGTERM) is given before it is killed.
inline constexpr int kDesignerGraceMs = 3000;

// The one designer this program started, process-wide. A designer started by anyone
// else (another Tolvane, the administrator by hand) is never touched.
class LabelDesignerLauncher {
public:
    static LabelDesignerLauncher& instance();

    // Starts the command without waiting for it (after closing the designer started
    // before, see Close). Returns why it could not be started ("<program>: <system
    // error>"), or nothing when it runs.
    std::optional<QString> Start(const QString& command, const DesignerContext& context);

    // How a Close went.
    enum class Closed {
        NoneRunning,  // no designer started here was running
        Quit,         // it ended when asked
        Killed,       // it had not ended after the grace period and was killed
    };
    // Closes the designer started here, if it still runs, without saving: it is asked to
    // quit (SIGTERM; Tolvane's designer then ends at once, discarding unsaved changes,
    // without asking), and killed when it has not ended after the grace period. Returns
    // once it has ended.
    Closed Close();

    // The designer started here while it runs; 0 otherwise.
    qint64 RunningProcessId() const;

    // Tests: a shorter grace period (0 or less: the default).
    void setGraceMs(int ms) { m_graceMs = ms > 0 ? ms : kDesignerGraceMs; }

    LabelDesignerLauncher(const LabelDesignerLauncher&) = delete;
    LabelDesignerLauncher& operator=(const LabelDesignerLauncher&) = delete;

private:
    LabelDesignerLauncher() = default;

    // Owned by the application object, so that it is gone before Qt is.
    QPointer<QProcess> m_process;
    int m_graceMs = kDesignerGraceMs;
};

// The operations of the print parameters screen and the run board.
void CloseLabelDesigner();
std::optional<QString> StartLabelDesigner(const QString& command, const DesignerContext& context);
