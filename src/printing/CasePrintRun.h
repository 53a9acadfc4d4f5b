#pragma once

#include "LabelJob.h"
#include "LabelJobRun.h"

#include <QDate>
#include <QString>

#include <functional>
#include <optional>
#include <variant>

class Grade;
struct LabelJobEntry;

// Where the cases are created: for the grade alone (CreateCases), or for a grade stage of
// a run (CreateStageCases), always at this station.
struct CasePrintTarget {
    bool stageCases = false;
    int stageId = 0;
    int stationId = 0;
};

// What the print parameters screen shows when a print command is pressed, as its boxes
// hold it (the print run trims and checks).
struct CasePrintEntries {
    QString startCase;
    QString howMany;
    QString copies;
    QString formatFile;
    QString printerName;
    bool printerListed = false;   // the printer list has a row to print on
    int containerProfileId = -1;  // the selected profile row's data (0 "SELECT", -1 none)
    QDate datePacked;
    QString dataSource;  // the session's label data source
    bool showDispatcher = false;
    QString stationCode;  // who prints where, for the job's record
    QString loginName;
};

// The boxes the print run puts the focus in or fills.
enum class CasePrintField { StartCase, HowMany, Copies };

// A question the print run asks before it creates any case; No stops the print.
struct CasePrintQuestion {
    enum class Subject {
        ManyCopies,     // more copies than kCopiesAskedAbove
        DeletedCases,   // cases of the range are marked deleted and print no label
        PrintedBefore,  // labels of cases of the range were printed before
    };
    Subject subject;
    QString text;
    QString title;
    bool defaultYes = false;  // the answer of the default button
};

// How the print run talks to whoever runs it: the print screen, or a headless station. It
// calls them on its own thread, in the order of the run, and waits for each to return; a
// caller on another thread marshals them to its own. A step left empty is skipped, and a
// question nobody answers takes its default answer.
struct CasePrintSteps {
    std::function<bool(const CasePrintQuestion&)> ask;  // true: Yes
    // A message the operator acknowledges with OK: why nothing was done, or what did not
    // print. The screen shows it as a warning.
    std::function<void(const QString& text, const QString& title)> tell;
    std::function<void(CasePrintField)> focus;        // after a refused entry
    std::function<void(const QString&)> showEndCase;  // the range's end case, as text
    // Runs the label job and returns what became of it; left empty, the job runs on this
    // thread, blocking it (RunLabelJob). The screens run it beside the screen, with its
    // progress window (RunLabelJobWithProgress).
    std::function<LabelJobResult(const LabelJob&, const LabelJobSubject&)> runJob{};
    // After a job that printed: what printed where ("Printed cases 5021 to 5070 (100 labels)
    // on Zebra"), for the screen's status line.
    std::function<void(const QString&)> showPrinted{};
};

enum class CasePrintOutcome {
    Refused,     // an entry is missing or wrong (a message said which): nothing done
    Stopped,     // the operator answered No: nothing created, nothing printed
    NotPrinted,  // the cases are created but the label job did not print (a message said why,
                 // or that the operator cancelled it)
    Printed,     // the cases are created and the dispatcher printed their labels
};

// The Print and Sample commands of the print parameters screen: the checks, the questions,
// the creation of the case records and the label job, for the grade's current row (its
// end-case rule and the codes of its label query). It holds no widget and reads nothing of
// the screen or the session: what it needs comes in with the call, and its questions and
// messages go out through the steps. It runs on the thread that calls it: the database
// work blocks it (it is short), the label job runs through the runJob step (beside the
// screen, for a screen).
//
// Print: How Many must be a whole number above 0 and Start Case a case number (1 to
// 999999) with the range's end no further than 999999; the end case is shown; with no
// printer to print on nothing is created; Copies must be a whole number from 1 to 999 and
// above 6 is asked about (No is the default); a range with cases marked deleted says how
// many labels will print and which numbers are left out, and asks (No is the default); a
// range some of whose cases had their labels printed before (the job log, LabelJobLog)
// says how many, when, where and by whom, and asks (No is the default). Then the range's
// cases are created (only those that do not exist yet) and the case label job is run. A
// job that does not print, or that the operator cancels, leaves the cases in place and
// says so, with the range to print again.
//
// Sample: the sample cases 999 and 1000 are created and printed twice each; no box is
// checked but the printer.
//
// Every job run is recorded in the job log after it ended, in a transaction of its own
// (RecordLabelJob): a record that cannot be written loses neither the cases nor the print.
class CasePrintRun {
public:
    explicit CasePrintRun(CasePrintSteps steps, QString dispatcherPath = DispatcherPath());

    CasePrintOutcome Print(const Grade& grade, const CasePrintTarget& target,
                           const CasePrintEntries& entries);
    CasePrintOutcome Sample(const Grade& grade, const CasePrintTarget& target,
                            const CasePrintEntries& entries);

    static constexpr int kSampleFirstCase = 999;
    static constexpr int kSampleCases = 2;
    static constexpr int kSampleCopies = 2;
    static constexpr int kCopiesAskedAbove = 6;

private:
    // What Print asks before it creates a range's cases, and what the answers leave.
    struct CheckedRange {
        int copies = 0;
        int labels = 0;         // of the cases that print (deleted ones left out)
        int printedBefore = 0;  // cases of the range printed before
    };

    // The check of the copies and the questions: the range to create and print, or the
    // outcome that stops the print (Refused with a message, Stopped by a No).
    std::variant<CheckedRange, CasePrintOutcome> CheckRange(const Grade& grade,
                                                            const CasePrintEntries& entries,
                                                            int startCase, int howMany,
                                                            int endCase);
    void CreateCases(const Grade& grade, const CasePrintTarget& target,
                     const CasePrintEntries& entries, int startCase, int howMany, int copies);
    CasePrintOutcome PrintCaseLabels(const Grade& grade, const CasePrintTarget& target,
                                     const CasePrintEntries& entries, int startCase, int endCase,
                                     const CheckedRange& range);
    LabelJobResult RunJob(const LabelJob& job, const LabelJobSubject& subject) const;
    // The job's record; the status line after a job that printed.
    void RecordAndConfirm(const LabelJobEntry& entry, const LabelJobResult& result, int firstCase,
                          int lastCase, const QString& printer);
    bool CheckPrinter(const CasePrintEntries& entries);
    // The "Can't Print!" message; the focus then goes to the box, when one is named.
    void Refuse(const QString& text, std::optional<CasePrintField> field);
    bool Ask(const CasePrintQuestion& question) const;
    void Tell(const QString& text, const QString& title) const;

    CasePrintSteps m_steps;
    QString m_dispatcherPath;
};
