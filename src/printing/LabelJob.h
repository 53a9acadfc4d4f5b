#pragma once

#include <QString>

#include <optional>

// How the dispatcher's window is shown while it runs (the window style codes of
// ShellAndWait: 0 hidden, 6 minimised without focus).
enum class LabelWindowMode { MinimisedNoFocus, Hidden };

// One label print: a format file, a printer, copies, a data source and a query that
// yields one row per label. Owned by the caller for the duration of one print.
struct LabelJob {
    QString FormatFile;         // full path of the label format file (".btw")
    QString Copies;             // copies of each label, passed as written
    QString DataSource;         // the session's LabelDataSource
    QString PrinterName;        // the printer's name as the system lists it
    QString Query;              // yields the label rows
    bool ForcePrinter = false;  // case label job only
    QString ExtraOptions;       // after the query option; the single-grade stem job's weights
    bool QuotePath = false;     // stem list job only: the dispatcher path between quotes
    LabelWindowMode WindowMode = LabelWindowMode::MinimisedNoFocus;
    std::optional<int> TimeoutMs;  // none: wait without limit
};

// How long Tolvane waits for the dispatcher to print `labels` labels (every copy counted):
// kLabelJobBaseMs for starting, the query and handing the job over (more than the
// dispatcher's own query time-out and its wait for the printer), and kLabelJobMsPerLabel
// for each label: ten times what the dispatcher needs on a slow station. Past it the job
// is stopped and did not print; the case records stay.
constexpr int kLabelJobBaseMs = 240000;
constexpr int kLabelJobMsPerLabel = 5;
int LabelJobTimeoutMs(qint64 labels);

// The three jobs with the option values each one always has.
// Case label job: the grade's format file and the copies as typed; the printer forced;
// minimised without focus; a time-out for `cases` cases of that many copies each.
LabelJob MakeCaseLabelJob(const QString& formatFile, const QString& copies,
                          const QString& dataSource, const QString& printerName,
                          const QString& query, int cases = 1);
// Sample job: two copies; minimised without focus when the dispatcher is to be shown
// (the session's ShowDispatcher), hidden otherwise; a 30 second time-out.
LabelJob MakeSampleLabelJob(const QString& formatFile, const QString& dataSource,
                            const QString& printerName, const QString& query, bool showDispatcher);
// Stem list job: one copy, the quoted dispatcher path, minimised without focus, the
// time-out of kStemListLabels labels (a run has a few dozen stem and by-product grades). Without
// weight options it lists all stem grades (labelFolder +
// "/PrizingGrades.btw"); with them it is the one grade's job ("/SingleStemPrizingGrade.btw").
LabelJob MakeStemListJob(const QString& labelFolder, const QString& dataSource,
                         const QString& printerName, const QString& query,
                         const QString& weightOptions = QString());

constexpr int kSampleJobTimeoutMs = 30000;
constexpr int kStemListLabels = 1000;

// The dispatcher program: the folder of the running program file + "/Quillon".
QString DispatcherPath();

// The option text of a job: everything of its command line after the dispatcher's path
// and the blank that follows it. The dispatcher receives exactly this as its one argument.
QString BuildLabelJobOptions(const LabelJob& job);

// The job's whole command line: the dispatcher's path (between double quotes when the
// job says so), one blank, the option text. Values are written as they are: nothing is
// quoted or escaped, since no shell ever reads the line.
QString BuildLabelJobCommand(const LabelJob& job, const QString& dispatcherPath = DispatcherPath());

// The ShellAndWait window style of a window mode.
int WindowStyleOf(LabelWindowMode mode);
