#pragma once

#include "LabelJob.h"

#include <QDate>
#include <QString>

#include <functional>
#include <optional>

class Grade;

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
};

// The boxes the print run puts the focus in or fills.
enum class CasePrintField { StartCase, HowMany, Copies };

// A question the print run asks before it creates any case; No stops the print.
struct CasePrintQuestion {
    enum class Subject {
        ManyCopies,    // more copies than kCopiesAskedAbove
        DeletedCases,  // cases of the range are marked deleted and print no label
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
};

enum class CasePrintOutcome {
    Refused,     // an entry is missing or wrong (a message said which): nothing done
    Stopped,     // the operator answered No: nothing created, nothing printed
    NotPrinted,  // the cases are created but the label job did not print (a message said why)
    Printed,     // the cases are created and the dispatcher printed their labels
};

// The Print and Sample commands of the print parameters screen: the checks, the questions,
// the creation of the case records and the label job, for the grade's current row (its
// end-case rule and the codes of its label query). It holds no widget and reads nothing of
// the screen or the session: what it needs comes in with the call, and its questions and
// messages go out through the steps. It runs on the thread that calls it, blocking it while
// the database works and the dispatcher prints; the screen shows the busy pointer around
// the call.
//
// Print: How Many must be a whole number above 0 and Start Case a case number (1 to
// 999999) with the range's end no further than 999999; the end case is shown; with no
// printer to print on nothing is created; Copies must be a whole number from 1 to 999 and
// above 6 is asked about (No is the default); a range with cases marked deleted says how
// many labels will print and which numbers are left out, and asks (No is the default).
// Then the range's cases are created (only those that do not exist yet) and the case label
// job is run. A job that does not print leaves the cases in place and says why, with the
// range to print again.
//
// Sample: the sample cases 999 and 1000 are created and printed twice each; no box is
// checked but the printer.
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
    // The check of the copies, the questions and the creation of the range's cases: true
    // when created, false when the operator said No, nullopt when refused with a message.
    std::optional<bool> CreateCaseRecords(const Grade& grade, const CasePrintTarget& target,
                                          const CasePrintEntries& entries, int startCase,
                                          int howMany, int endCase);
    CasePrintOutcome PrintCaseLabels(const Grade& grade, const CasePrintEntries& entries,
                                     int startCase, int endCase);
    bool CheckPrinter(const CasePrintEntries& entries);
    // The "Can't Print!" message; the focus then goes to the box, when one is named.
    void Refuse(const QString& text, std::optional<CasePrintField> field);
    bool Ask(const CasePrintQuestion& question) const;
    void Tell(const QString& text, const QString& title) const;

    CasePrintSteps m_steps;
    QString m_dispatcherPath;
};
