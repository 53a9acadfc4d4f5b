/*
 * Drives one soak station. RunSoakStation opens the journal and logs in. Run then loops until its
 * deadline: it picks a random printable grade and calls PrintAndScan, which journals the print,
 * creates the cases directly or through the print command, and verifies each label's scan. Outage
 * faults are ridden out with growing pauses until a time limit, other errors until twenty in a
 * row, and the first print that completes after an outage journals "resumed". The exit status is 1
 * when the login fails or the station stopped, otherwise 0.
 */
#include "SoakStation.h"

#include "CasePrintRun.h"
#include "Database.h"
#include "Grade.h"
#include "LabelQueries.h"
#include "LoginProcedure.h"
#include "PdfFolder.h"
#include "Platform.h"
#include "PrizedCase.h"
#include "RecordError.h"
#include "ScanText.h"
#include "ScanVerification.h"
#include "Session.h"
#include "SoakJournal.h"
#include "TolvaneError.h"
#include "User.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QList>
#include <QRandomGenerator>
#include <QSqlRecord>
#include <QThread>

#include <algorithm>
#include <optional>
#include <utility>

namespace {

// The faults of an outage: no server reachable, or the one still connected only reads.
bool IsOutage(RecordFault fault) {
    // Only these two faults go to the outage handling in Run and ScanLabels; every other record
    // fault is an ordinary error.
    return fault == RecordFault::ConnectionLost || fault == RecordFault::ServerReadOnly;
}

// The grades a station prints: not deleted, with a label format and a default case profile.
QList<int> LabelGrades() {
    // Ordered by GradeId, so an index drawn from the seeded generator maps to the same grade while
    // the table is unchanged.
    QSqlQuery query = Database::Execute(
        Database::Connection(),
        QStringLiteral("SELECT g.GradeId FROM grade g WHERE g.DeletedFlag = 'N' AND "
                       "g.LabelFormatFile <> '' AND EXISTS (SELECT 1 FROM gradecase gc WHERE "
                       "gc.GradeId = g.GradeId AND gc.DefaultFlag = 'Y') ORDER BY g.GradeId"));
    QList<int> grades;
    while (query.next())
        grades.append(query.value(0).toInt());
    return grades;
}

// m_options and m_journal are references, so both must outlive the Station, as they do in
// RunSoakStation.
class Station {
public:
    Station(const SoakStationOptions& options, SoakJournal& journal)
        : m_options(options), m_journal(journal), m_random(options.seed) {}

    bool LogIn();
    void Run();
    bool Stopped() const { return m_stopped; }

private:
    // One print's plan as journaled: the range start to start+howMany-1 of a grade, and whether it
    // goes through the print command instead of creating the cases directly.
    struct Print {
        int gradeId = 0;
        int start = 0;
        int howMany = 0;
        bool dispatched = false;
    };
    void PrintAndScan(const Grade& grade);
    std::optional<int> CreateCases(const Grade& grade, const Print& print);
    void ScanLabels(const Grade& grade, const Print& print);
    void Error(const QString& message, bool fatal = false);
    // An operator tries again after an error; one that keeps coming stops the station:
    // false then.
    bool TryAgainAfter(const QString& message);
    // A server that cannot be reached or only reads: pause, longer each time, and try again
    // until the outage's own time limit; false when that has passed.
    bool RideOut(const RecordError& error);
    void EndOutage();
    // What the login and the print command tell the operator: an error journaled.
    void Told(const QString& text, const QString& title);
    bool Answer(const CasePrintQuestion& question);

    const SoakStationOptions& m_options;
    SoakJournal& m_journal;
    QRandomGenerator m_random;
    int m_stationId = 0;
    int m_prints = 0;
    int m_scans = 0;
    int m_errors = 0;
    // Counted by TryAgainAfter and cleared only by a print that ran without throwing, so outages
    // neither add to it nor clear it.
    int m_errorsInARow = 0;
    bool m_stopped = false;
    static constexpr int kErrorsInARowToStop = 20;
    // The outage going on: when it began (the timer runs), and the next pause.
    QElapsedTimer m_outage;
    int m_pauseMs = 0;
    static constexpr int kFirstPauseMs = 100;
    static constexpr int kLongestPauseMs = 2000;
    // Made by LogIn and dereferenced by ScanLabels, so Run must only follow a successful LogIn.
    std::unique_ptr<ScanVerification> m_scanCheck;
};

bool Station::LogIn() {
    Session& session = Session::instance();
    session.PlantMode = true;
    session.StationCode = m_options.station;
    LoginScreenSteps steps;
    steps.tell = [this](const QString& text, const QString& title) { Told(text, title); };
    LoginProcedure login(session, std::move(steps));
    const LoginOutcome outcome =
        login.Run({m_options.server, m_options.database, m_options.user, m_options.password, "1"});
    // A login that reports success but leaves no station id counts as failed too: a fatal error is
    // journaled and the status becomes 1.
    if (outcome != LoginOutcome::LoggedIn || session.StationID == 0) {
        Error(QStringLiteral("the station %1 could not log in as %2 (outcome %3, station id %4)")
                  .arg(m_options.station, m_options.user)
                  .arg(static_cast<int>(outcome))
                  .arg(session.StationID),
              true);
        return false;
    }
    m_stationId = session.StationID;
    const int userId = session.CurrentUser()->UserId();
    m_scanCheck = std::make_unique<ScanVerification>(m_stationId, userId);
    // "at" is wall-clock time, because every line's "ms" only counts from the journal's opening.
    m_journal.Write(QStringLiteral("start"), {{"station", m_options.station},
                                              {"stationId", m_stationId},
                                              {"userId", userId},
                                              {"at", QDateTime::currentMSecsSinceEpoch()}});
    return true;
}

void Station::Run() {
    const QList<int> grades = LabelGrades();
    // An empty list stops the station before the loop, so no "done" line is written and the status
    // is 1.
    if (grades.isEmpty()) {
        Error(QStringLiteral("the plant has no grade to print labels for"), true);
        m_stopped = true;
        return;
    }
    // The deadline is checked only between prints, so a station can overrun it by one print with
    // its scans, or by one outage pause.
    const QDeadlineTimer deadline(std::chrono::seconds(m_options.seconds));
    while (!deadline.hasExpired()) {
        try {
            Grade grade;
            grade.LoadWhere(
                QStringLiteral("GradeId = %1").arg(grades.at(m_random.bounded(grades.size()))));
            PrintAndScan(grade);
            m_errorsInARow = 0;
        } catch (const RecordError& error) {
            // Either handler returning false ends Run without a "done" line, which leaves the stop
            // to its fatal error line.
            if (!(IsOutage(error.fault()) ? RideOut(error) : TryAgainAfter(error.message()))) {
                m_stopped = true;
                return;
            }
        } catch (const TolvaneError& error) {
            if (!TryAgainAfter(error.message())) {
                m_stopped = true;
                return;
            }
        }
    }
    m_journal.Write(QStringLiteral("done"),
                    {{"prints", m_prints}, {"scans", m_scans}, {"errors", m_errors}});
}

void Station::PrintAndScan(const Grade& grade) {
    Print print;
    print.gradeId = grade.GradeId();
    // Drawn before the start is known: with maxCases 5, howMany is 1 to 5.
    print.howMany = 1 + static_cast<int>(m_random.bounded(m_options.maxCases));
    const int offered = grade.StartCaseDefault();
    if (offered == 0)
        return;  // the grade has no case number left
    print.start = offered;
    // One print in four starts below the offered number, asking again for numbers that may exist.
    // Offered 50, howMany 4 and a draw of 2 give start 47, so the range is 47 to 50.
    if (m_random.bounded(4) == 0)
        print.start = std::max(1, offered - 1 - static_cast<int>(m_random.bounded(print.howMany)));
    // Clamps the range at the highest case number: a start of MaxCaseNumber-2 with howMany 5
    // leaves howMany 3.
    print.howMany = std::min(print.howMany, PrizedCase::MaxCaseNumber - print.start + 1);
    // Counts the print about to be made, so with dispatchEvery 3 the 3rd, 6th, … prints use the
    // print command; 0 or less never dispatches.
    print.dispatched = m_options.dispatchEvery > 0 && (m_prints + 1) % m_options.dispatchEvery == 0;
    // Written before the cases are made, so a print cut by an outage or crash still has its range
    // in the journal.
    m_journal.Write(QStringLiteral("print"), {{"grade", print.gradeId},
                                              {"start", print.start},
                                              {"howMany", print.howMany},
                                              {"dispatched", print.dispatched}});
    // Counts attempted prints, including ones refused or cut short by an exception.
    ++m_prints;
    const std::optional<int> created = CreateCases(grade, print);
    if (!created)
        return;  // the print command refused or stopped: its message is journaled
    m_journal.Write(QStringLiteral("printed"), {{"created", *created}});
    // Only a completed print ends an outage, so "resumed" is journaled here and not when the first
    // query succeeds.
    EndOutage();
    ScanLabels(grade, print);
}

// The new cases of the print; -1 when the print command made them (it does not say how
// many; a job that did not print leaves them in place, its message journaled); nothing when
// that command created none.
std::optional<int> Station::CreateCases(const Grade& grade, const Print& print) {
    if (!print.dispatched) {
        PrizedCase cases;
        return cases.CreateCases(grade.GradeId(), print.start, print.howMany, m_stationId, -1, 1,
                                 Platform::Today());
    }
    // The print command takes its entries as text: one copy, to the PDF printer entry, for this
    // station and login.
    CasePrintEntries entries;
    entries.startCase = QString::number(print.start);
    entries.howMany = QString::number(print.howMany);
    entries.copies = QStringLiteral("1");
    entries.formatFile = grade.LabelFormatFile();
    entries.printerName = PdfFolder::EntryName();
    entries.printerListed = true;
    entries.datePacked = Platform::Today();
    entries.dataSource = m_options.dataSource;
    entries.stationCode = m_options.station;
    entries.loginName = m_options.user;
    CasePrintSteps steps;
    // Questions go to Answer and messages to Told, so each refusal and message is journaled as an
    // error.
    steps.ask = [this](const CasePrintQuestion& question) { return Answer(question); };
    steps.tell = [this](const QString& text, const QString& title) { Told(text, title); };
    CasePrintRun run(std::move(steps));
    const CasePrintTarget target{false, 0, m_stationId};
    const CasePrintOutcome outcome = run.Print(grade, target, entries);
    // Any other outcome counts as printed, with -1 because the command reports no count.
    if (outcome == CasePrintOutcome::Refused || outcome == CasePrintOutcome::Stopped)
        return std::nullopt;
    return -1;
}

void Station::ScanLabels(const Grade& grade, const Print& print) {
    const QString query = BuildCaseLabelQuery(
        grade.GradeId(), grade.PrizedGradeCode(), grade.PrizedCompanyCode(), grade.GrowingYear(),
        QString::number(print.start), QString::number(print.start + print.howMany - 1));
    QStringList barcodes;
    {
        // The query is scoped to this block, so its result is released before the scans run their
        // own queries.
        QSqlQuery rows = Database::Execute(Database::Connection(), query);
        const int column = rows.record().indexOf(QStringLiteral("CaseBarcode"));
        while (rows.next())
            barcodes.append(rows.value(column).toString());
    }
    m_journal.Write(QStringLiteral("labels"), {{"rows", barcodes.size()}});
    for (const QString& barcode : barcodes) {
        // What the scanner port hands over: the label's bytes without the line end.
        const QString scanned = ScanTextFromBytes(barcode.toUtf8());
        ScanVerdict verdict;
        try {
            // An outage here is journaled as unsure and rethrown, so the remaining labels of this
            // print are never scanned; Run rides the outage out and moves on to a new print.
            verdict = m_scanCheck->Verify(scanned);
        } catch (const RecordError& error) {
            // Whether the server logged a scan it could not answer is not known.
            if (IsOutage(error.fault()))
                m_journal.Write(QStringLiteral("unsure-scan"), {{"text", scanned}});
            throw;
        }
        // Counted only after the verifier answered, so m_scans matches the "scan" lines.
        ++m_scans;
        m_journal.Write(QStringLiteral("scan"),
                        {{"text", verdict.scanned}, {"result", verdict.result}});
    }
}

void Station::Error(const QString& message, bool fatal) {
    // Every journaled error counts toward the "done" line's total; fatal marks the one that
    // stopped the station.
    ++m_errors;
    m_journal.Write(QStringLiteral("error"), {{"message", message}, {"fatal", fatal}});
}

bool Station::TryAgainAfter(const QString& message) {
    Error(message);
    // With nineteen failures in a row before, this call raises the counter to 20, journals a fatal
    // line and returns false.
    if (++m_errorsInARow < kErrorsInARowToStop)
        return true;
    Error(QStringLiteral("stopped after %1 errors in a row").arg(kErrorsInARowToStop), true);
    return false;
}

bool Station::RideOut(const RecordError& error) {
    // The first fault of an outage starts the timer, sets the 100 ms pause and journals "outage";
    // later faults only pause.
    if (!m_outage.isValid()) {
        m_outage.start();
        m_pauseMs = kFirstPauseMs;
        m_journal.Write(QStringLiteral("outage"), {{"message", error.message()}});
    }
    // The limit is widened to 64 bits before multiplying, so a large value cannot overflow int.
    if (m_outage.hasExpired(qint64{m_options.outageLimitSeconds} * 1000)) {
        Error(QStringLiteral("no database server for %1 s: %2")
                  .arg(m_outage.elapsed() / 1000)
                  .arg(error.message()),
              true);
        return false;
    }
    QThread::msleep(static_cast<unsigned long>(m_pauseMs));
    // The pause doubles up to the cap: 100, 200, 400, 800, 1600, then 2000 ms each time.
    m_pauseMs = std::min(2 * m_pauseMs, kLongestPauseMs);
    return true;
}

void Station::EndOutage() {
    if (!m_outage.isValid())
        return;
    m_journal.Write(QStringLiteral("resumed"), {{"outageMs", m_outage.elapsed()}});
    // Invalidating lets the next fault start a fresh outage at the first pause.
    m_outage.invalidate();
}

void Station::Told(const QString& text, const QString& title) {
    // Anything shown to the operator is journaled as an error, so it fails the soak.
    Error(title + QStringLiteral(": ") + text);
}

// The station asked for its copies itself, and prints a range again on purpose: Yes. A
// range with deleted cases is not printed unasked: No, the print stops, and that is an
// error journaled as the question's text.
bool Station::Answer(const CasePrintQuestion& question) {
    const bool yes = question.subject == CasePrintQuestion::Subject::ManyCopies ||
                     question.subject == CasePrintQuestion::Subject::PrintedBefore;
    m_journal.Write(QStringLiteral("question"),
                    {{"title", question.title},
                     {"text", question.text},
                     {"answer", yes ? QStringLiteral("Yes") : QStringLiteral("No")}});
    if (!yes)
        Told(question.text, question.title);
    return yes;
}

}  // namespace

int RunSoakStation(const SoakStationOptions& options) {
    SoakJournal journal(options.journal);
    // If the journal cannot be opened, the station returns 1 without writing anything.
    if (!journal.IsOpen())
        return 1;
    int status = 0;
    {
        // Scoped, so the Station is gone before the database connection is dropped.
        Station station(options, journal);
        try {
            if (station.LogIn()) {
                station.Run();
                status = station.Stopped() ? 1 : 0;
            } else {
                status = 1;
            }
        } catch (const TolvaneError& error) {
            // An error that escapes LogIn or Run is written directly, not through Station, so it
            // is not counted in the "done" totals.
            journal.Write(QStringLiteral("error"), {{"message", error.message()}, {"fatal", true}});
            status = 1;
        }
    }
    // Reached on every path once the journal is open, whatever the status.
    Database::Disconnect();
    return status;
}
