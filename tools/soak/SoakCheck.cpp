/*
 * Checks a soak run after the fact by replaying each station's journal and comparing it with the
 * database. ReadJournal folds every journal into one Tally of requested cases, scans, outages,
 * prints left in doubt and faults, while the shared FailoverTally and BackupWindow decide how
 * events are counted. RunSoakCheck then opens its own connection, and CheckCases and CheckScans
 * query the container and casescanlog tables to fill Verdicts. All journals are read before the
 * checks, because the checks use the union of station ids and requested cases. The results are
 * printed, optionally written as a JSON summary, and turned into an exit status: 0 for passed, 1
 * for failed, 2 when the database cannot be opened or queried.
 */
#include "SoakCheck.h"

#include "Database.h"
#include "SoakJournal.h"
#include "TolvaneError.h"

#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTextStream>

#include <algorithm>

namespace {

// A connection name of its own, opened and closed by RunSoakCheck, so Query never uses another
// connection.
const QString kConnection = QStringLiteral("soak-check");

// The answers a good label can get: a range printed again may hold cases of the plant that
// are in inventory already.
const QStringList kGoodAnswers = {
    QStringLiteral("Scanned OK!"),
    QStringLiteral("Scanned OK -- Grade Currently Prizing Or Just Finished Prizing!"),
    QStringLiteral("This Case Is Already In Inventory!")};

// One distinct scan. The same text with a different answer is a different key, so counts are
// compared per answer.
struct ScanKey {
    int stationId = 0;
    QString text;
    QString result;
    bool operator==(const ScanKey&) const = default;
};
// Hashes the same three fields that operator== compares, so equal keys land in the same QHash
// bucket.
size_t qHash(const ScanKey& key, size_t seed = 0) {
    return qHashMulti(seed, key.stationId, key.text, key.result);
}

using CaseKey = QPair<int, int>;          // grade, case number
using StationText = QPair<int, QString>;  // station, scanned text

// A station's time without a server.
struct StationOutages {
    QString station;
    int count = 0;
    qint64 longestMs = 0;
    bool resumed = true;  // every outage ended with a print that worked
};

// Whether a station printed after a failover (a drill's "resumed").
struct FailoverTally {
    qint64 atMs = 0;  // since 1970; 0: no drill
    int stationsResumed = 0;
};

// A restore drill's backup: when it began and ended, since 1970 (0: none).
struct BackupWindow {
    qint64 beganMs = 0;
    qint64 endedMs = 0;
    // A window counts only once it has an end; a start time alone leaves it inactive.
    bool Active() const { return endedMs > 0; }
};

// Filled by ReadJournal across all journals, then read by the checks and the report.
struct Tally {
    // What the journals say.
    QSet<CaseKey> requested;
    // A value of 0 means no station yet, so the first station to confirm a case is recorded.
    QHash<CaseKey, int> requestedBy;  // the first station that requested the case
    QSet<CaseKey> requestedByMore;    // cases more than one station requested
    // How often each station got each answer for each scanned text.
    QHash<ScanKey, int> scans;
    QHash<int, qint64> createdByStation;     // cases a station's direct prints said were new
    QHash<int, qint64> dispatchedByStation;  // cases of its prints through the print command
    // Prints an outage cut before they said what they created: their cases may be there.
    QSet<CaseKey> inDoubt;
    QHash<int, qint64> inDoubtByStation;
    qint64 inDoubtPrints = 0;
    QHash<StationText, int> unsureScans;  // scans whose answer an outage took
    qint64 unsureScanCount = 0;
    QList<StationOutages> outages;  // the stations that had one
    // One entry per "start" event, in journal order; the checks query the database by these ids.
    QList<int> stationIds;
    qint64 prints = 0;
    qint64 dispatched = 0;
    qint64 casesAsked = 0;
    qint64 scanCount = 0;
    qint64 badAnswers = 0;
    qint64 labelRowsShort = 0;
    qint64 errors = 0;
    qint64 busyErrors = 0;
    qint64 unreportedEnds = 0;
    qint64 durationMs = 0;
    QStringList faults;  // one line per fault found, the first few of each kind
};

// Reads the status written beside a journal in <journal>.exit. A missing or non-numeric file gives
// -1, which never counts as ending well.
int ExitStatus(const QString& journal) {
    QFile file(journal + QStringLiteral(".exit"));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    bool ok = false;
    const int status = file.readAll().trimmed().toInt(&ok);
    return ok ? status : -1;
}

void ReadJournal(const QString& path, Tally& tally, FailoverTally& failover,
                 const BackupWindow& backup) {
    const QList<QJsonObject> lines = SoakJournal::Read(path);
    int stationId = 0;
    bool done = false;
    bool fatalReported = false;
    QJsonObject print;
    bool printOpen = false;  // a print began and has not said what it created, nor failed
    StationOutages outages;
    // -1 while the station has a server; otherwise the journal time at which the latest outage
    // began.
    qint64 outageBeganMs = -1;
    qint64 lastMs = 0;
    qint64 startedAtMs = 0;  // since 1970, from "start"
    bool printedAfterFailover = false;
    // A print that ended without saying what it created and without an error of its own
    // was cut by an outage (or the station's end): its cases may or may not be there.
    auto printInDoubt = [&] {
        if (!printOpen)
            return;
        printOpen = false;
        ++tally.inDoubtPrints;
        const int grade = print.value("grade").toInt();
        const int start = print.value("start").toInt();
        const int howMany = print.value("howMany").toInt();
        // Marks start through start+howMany-1; for example, start 10 with howMany 3 marks cases
        // 10, 11 and 12 of the grade.
        for (int n = start; n < start + howMany; ++n)
            tally.inDoubt.insert({grade, n});
        tally.inDoubtByStation[stationId] += howMany;
    };
    for (const QJsonObject& line : lines) {
        const QString event = line.value(QStringLiteral("event")).toString();
        // Each line's ms is the time since the station started; adding startedAtMs turns it into
        // time since 1970.
        lastMs = line.value("ms").toInteger();
        const qint64 atMs = startedAtMs + lastMs;
        // Once the backup has ended, the rest of this journal falls after it and is not read.
        if (backup.Active() && startedAtMs > 0 && atMs > backup.endedMs)
            break;  // after the backup: not in it
        // Events after the backup began may or may not be in the restored database, so they are
        // counted as unsure rather than as facts.
        const bool duringBackup = backup.Active() && atMs > backup.beganMs;
        // A print confirmed during the backup goes into doubt instead of into requested.
        if (duringBackup && event == QLatin1String("printed")) {
            printInDoubt();
            continue;
        }
        if (duringBackup && event == QLatin1String("scan")) {
            ++tally.unsureScans[{stationId, line.value("text").toString()}];
            ++tally.unsureScanCount;
            continue;
        }
        // The run's length is the latest journal time over all stations.
        tally.durationMs = std::max<qint64>(tally.durationMs, lastMs);
        if (event == QLatin1String("start")) {
            stationId = line.value("stationId").toInt();
            outages.station = line.value("station").toString();
            // The start line carries wall time; subtracting its own ms gives the wall time of ms
            // 0. For example, "at" 5000 with ms 200 gives 4800.
            startedAtMs = line.value("at").toInteger() - lastMs;
            tally.stationIds.append(stationId);
        } else if (event == QLatin1String("print")) {
            // A print still open when the next one begins never said what it made, so its range
            // goes into doubt.
            printInDoubt();
            print = line;
            printOpen = true;
            ++tally.prints;
            tally.casesAsked += line.value("howMany").toInt();
        } else if (event == QLatin1String("printed")) {
            printOpen = false;
            // A print confirmed after the failover time shows that this station resumed; the flag
            // is counted once per journal at the end.
            if (failover.atMs > 0 && startedAtMs + lastMs > failover.atMs)
                printedAfterFailover = true;
            const int grade = print.value("grade").toInt();
            const int start = print.value("start").toInt();
            const int howMany = print.value("howMany").toInt();
            for (int n = start; n < start + howMany; ++n) {
                const CaseKey key{grade, n};
                tally.requested.insert(key);
                // The first station to confirm a case owns it. A later confirmation by another
                // station marks the case as requested by more than one station, while repeats by
                // the same station do not.
                const int first = tally.requestedBy.value(key, 0);
                if (first == 0)
                    tally.requestedBy.insert(key, stationId);
                else if (first != stationId)
                    tally.requestedByMore.insert(key);
            }
            const int created = line.value("created").toInt();
            // A negative created count marks a print through the print command, which does not say
            // how many cases it made, so only its range is kept, as an upper bound.
            if (created >= 0) {
                tally.createdByStation[stationId] += created;
            } else {
                ++tally.dispatched;
                tally.dispatchedByStation[stationId] += howMany;
            }
        } else if (event == QLatin1String("labels")) {
            // The label row count is compared with the howMany of the latest print event.
            if (line.value("rows").toInt() != print.value("howMany").toInt()) {
                ++tally.labelRowsShort;
                tally.faults << QStringLiteral(
                                    "%1: a print of %2 cases from %3 of grade %4 has "
                                    "%5 label rows")
                                    .arg(path)
                                    .arg(print.value("howMany").toInt())
                                    .arg(print.value("start").toInt())
                                    .arg(print.value("grade").toInt())
                                    .arg(line.value("rows").toInt());
            }
        } else if (event == QLatin1String("scan")) {
            const ScanKey key{stationId, line.value("text").toString(),
                              line.value("result").toString()};
            ++tally.scans[key];
            ++tally.scanCount;
            // Any answer outside kGoodAnswers counts as bad; every one is counted, but only the
            // first five are listed as faults.
            if (!kGoodAnswers.contains(key.result)) {
                if (++tally.badAnswers <= 5)
                    tally.faults << QStringLiteral("%1: the label %2 was answered \"%3\"")
                                        .arg(path, key.text, key.result);
            }
        } else if (event == QLatin1String("unsure-scan")) {
            // Unsure scans from the journal add to the same per-text allowance as scans made
            // during a backup.
            ++tally.unsureScans[{stationId, line.value("text").toString()}];
            ++tally.unsureScanCount;
        } else if (event == QLatin1String("outage")) {
            printInDoubt();
            ++outages.count;
            // Journal time of the latest outage; a "resumed" event clears it.
            outageBeganMs = lastMs;
        } else if (event == QLatin1String("resumed")) {
            // The outage's length comes from the resumed line's outageMs, not from outageBeganMs.
            outages.longestMs = std::max(outages.longestMs, line.value("outageMs").toInteger());
            outageBeganMs = -1;
        } else if (event == QLatin1String("error")) {
            printOpen = false;  // a print that fails with an error of its own leaves nothing
            ++tally.errors;
            const QString message = line.value("message").toString();
            // The match ignores case and looks for the words "lock" and "busy", so "Database is
            // locked" counts as a busy error.
            if (message.contains(QStringLiteral("lock"), Qt::CaseInsensitive) ||
                message.contains(QStringLiteral("busy"), Qt::CaseInsensitive))
                ++tally.busyErrors;
            if (line.value("fatal").toBool())
                fatalReported = true;
            // Every error is counted, but only the first ten overall are listed.
            if (tally.errors <= 10)
                tally.faults << QStringLiteral("%1: reported: %2").arg(path, message);
        } else if (event == QLatin1String("done")) {
            done = true;
        }
    }
    // A print still open at the end of the journal goes into doubt.
    printInDoubt();
    if (outageBeganMs >= 0) {  // still without a server at the end
        // Measured up to the last journal line; for example, an outage from ms 9000 with a last
        // line at ms 12000 counts 3 s.
        outages.longestMs = std::max(outages.longestMs, lastMs - outageBeganMs);
        outages.resumed = false;
    }
    // Only stations with at least one outage are listed.
    if (outages.count > 0)
        tally.outages.append(outages);
    if (printedAfterFailover)
        ++failover.stationsResumed;
    const int status = ExitStatus(path);
    const bool endedWell = done && status == 0;
    // A station that stopped without both "done" and status 0, and without a fatal error line, is
    // a fault. When a backup window is given, such ends are not counted.
    if (!endedWell && !fatalReported && !backup.Active()) {
        ++tally.unreportedEnds;
        tally.faults << QStringLiteral("%1: ended with status %2 without reporting why%3")
                            .arg(path)
                            .arg(status)
                            .arg(done ? QStringLiteral(" (after \"done\")") : QString());
    }
}

// Every query runs on the check's own connection and carries the text used when it fails.
QSqlQuery Query(const QString& sql, const QVariantList& values = {}) {
    return Database::Execute(Database::Connection(kConnection), sql, values,
                             QStringLiteral("The soak check failed"));
}

// An empty list becomes "0", so the IN clause is still valid SQL; for example, {3, 7} gives "3,7".
QString IdList(const QList<int>& ids) {
    QStringList texts;
    for (const int id : ids)
        texts << QString::number(id);
    return texts.isEmpty() ? QStringLiteral("0") : texts.join(u',');
}

struct Verdicts {
    qint64 duplicates = 0;
    qint64 missing = 0;
    qint64 unrequested = 0;
    qint64 casesCreated = 0;
    qint64 scanMismatches = 0;
    qint64 lostScans = 0;   // scans journaled with their answer that the log lacks
    qint64 extraScans = 0;  // scans logged more often than journaled (unsure ones aside)
    qint64 createdCountWrong = 0;
};

// Runs four checks against container: duplicate numbers, requested cases that are absent, cases
// made by soak stations that were never requested, and each station's row count against what its
// prints reported.
void CheckCases(const Tally& tally, Verdicts& v, QStringList& faults) {
    QSqlQuery duplicates =
        Query(QStringLiteral("SELECT GradeId, ContainerNumber, COUNT(*) FROM container GROUP BY "
                             "GradeId, ContainerNumber HAVING COUNT(*) > 1"));
    // Duplicated pairs are counted across the whole table, not only for the soak stations; the
    // first five are listed.
    while (duplicates.next()) {
        if (++v.duplicates <= 5)
            faults << QStringLiteral("case %1 of grade %2 is there %3 times")
                          .arg(duplicates.value(1).toInt())
                          .arg(duplicates.value(0).toInt())
                          .arg(duplicates.value(2).toInt());
    }

    // Only grades that appear among the requested cases are loaded, with one query per grade.
    QSet<int> grades;
    for (const CaseKey& key : tally.requested)
        grades.insert(key.first);
    QSet<CaseKey> present;
    for (const int grade : grades) {
        // Deleted cases are left out, so a requested case that was deleted counts as missing.
        QSqlQuery rows =
            Query(QStringLiteral("SELECT ContainerNumber FROM container WHERE GradeId = "
                                 "? AND DeletedFlag = 'N'"),
                  {grade});
        while (rows.next())
            present.insert({grade, rows.value(0).toInt()});
    }
    for (const CaseKey& key : tally.requested) {
        if (!present.contains(key) && ++v.missing <= 5)
            faults << QStringLiteral("case %1 of grade %2 was requested and is not there")
                          .arg(key.second)
                          .arg(key.first);
    }

    const QString stations = IdList(tally.stationIds);
    // Deleted rows are included here. A case made by a soak station counts as unrequested only if
    // it is neither requested nor in doubt.
    QSqlQuery made = Query(QStringLiteral("SELECT GradeId, ContainerNumber FROM container WHERE "
                                          "StationId IN (%1)")
                               .arg(stations));
    while (made.next()) {
        ++v.casesCreated;
        const CaseKey key{made.value(0).toInt(), made.value(1).toInt()};
        if (!tally.requested.contains(key) && !tally.inDoubt.contains(key) && ++v.unrequested <= 5)
            faults << QStringLiteral("case %1 of grade %2 was created but never requested")
                          .arg(key.second)
                          .arg(key.first);
    }

    // Each station's new cases: what its direct prints said, plus at most the ranges of its
    // prints through the print command (which do not say) and of those an outage cut.
    QSqlQuery perStation = Query(
        QStringLiteral("SELECT StationId, COUNT(*) FROM container WHERE StationId IN (%1) GROUP "
                       "BY StationId")
            .arg(stations));
    QHash<int, qint64> rowsByStation;
    while (perStation.next())
        rowsByStation[perStation.value(0).toInt()] = perStation.value(1).toLongLong();
    for (const int station : tally.stationIds) {
        const qint64 rows = rowsByStation.value(station);
        const qint64 said = tally.createdByStation.value(station);
        // For example, a station whose direct prints said 40, with 10 cases through the print
        // command and 5 in doubt, must hold between 40 and 55 rows.
        const qint64 most =
            said + tally.dispatchedByStation.value(station) + tally.inDoubtByStation.value(station);
        if (rows < said || rows > most) {
            ++v.createdCountWrong;
            faults << QStringLiteral(
                          "station id %1 holds %2 new cases; its prints said %3 (at "
                          "most %4)")
                          .arg(station)
                          .arg(rows)
                          .arg(said)
                          .arg(most);
        }
    }
}

// Compares journaled scans with casescanlog rows per station, text and answer. Per station and
// text, it allows up to the unsure count of extra rows in the log.
void CheckScans(const Tally& tally, Verdicts& v, QStringList& faults) {
    QHash<ScanKey, int> logged;
    QSqlQuery rows = Query(QStringLiteral("SELECT StationId, ScannedText, ResultText, COUNT(*) "
                                          "FROM casescanlog WHERE StationId IN (%1) GROUP BY "
                                          "StationId, ScannedText, ResultText")
                               .arg(IdList(tally.stationIds)));
    while (rows.next()) {
        logged[{rows.value(0).toInt(), rows.value(1).toString(), rows.value(2).toString()}] =
            rows.value(3).toInt();
    }
    // The union of both key sets, so keys found only in the journal or only in the log are also
    // compared, with the missing side counting as 0.
    QSet<ScanKey> keys;
    for (auto it = tally.scans.cbegin(); it != tally.scans.cend(); ++it)
        keys.insert(it.key());
    for (auto it = logged.cbegin(); it != logged.cend(); ++it)
        keys.insert(it.key());
    // A scan whose answer an outage took may be in the log once, with whatever answer.
    QHash<StationText, int> excess;
    for (const ScanKey& key : keys) {
        const int scanned = tally.scans.value(key);
        const int inLog = logged.value(key);
        // A shortfall for an answer counts as lost scans. Surpluses are pooled per station and
        // text, because the answer an unsure scan got is not known.
        if (inLog < scanned)
            v.lostScans += scanned - inLog;
        else
            excess[{key.stationId, key.text}] += inLog - scanned;
    }
    for (auto it = excess.cbegin(); it != excess.cend(); ++it)
        v.extraScans += std::max(0, it.value() - tally.unsureScans.value(it.key()));
    for (const ScanKey& key : keys) {
        const int scanned = tally.scans.value(key);
        const int inLog = logged.value(key);
        const int unsure = tally.unsureScans.value({key.stationId, key.text});
        // The fault list applies the unsure allowance per answer, so a key can be listed here even
        // while the pooled extraScans count is zero.
        if ((inLog < scanned || inLog > scanned + unsure) && ++v.scanMismatches <= 5)
            faults << QStringLiteral(
                          "station id %1 scanned \"%2\" (\"%3\") %4 times; the log "
                          "has %5")
                          .arg(key.stationId)
                          .arg(key.text, key.result)
                          .arg(scanned)
                          .arg(inLog);
    }
}

QString Passed(bool ok) {
    return ok ? QStringLiteral("passed") : QStringLiteral("FAILED");
}

}  // namespace

// Reads every journal before opening the database, because the checks need all requested cases and
// all station ids.
int RunSoakCheck(const SoakCheckOptions& options) {
    QTextStream out(stdout);
    Tally tally;
    FailoverTally failover;
    failover.atMs = options.failoverAtMs;
    const BackupWindow backup{options.backupBeganMs, options.backupEndedMs};
    for (const QString& journal : options.journals)
        ReadJournal(journal, tally, failover, backup);
    const ConnectOutcome opened = Database::OpenConnection(
        kConnection, options.server, options.database, options.user, options.password);
    if (!opened) {
        out << "The soak check could not open the database: " << opened.Reason() << Qt::endl;
        // Status 2 means the check could not run, which is distinct from 1 for a failed soak.
        return 2;
    }
    Verdicts v;
    // Faults from the journals come first in the listing, followed by those the checks add.
    QStringList faults = tally.faults;
    try {
        CheckCases(tally, v, faults);
        CheckScans(tally, v, faults);
    } catch (const TolvaneError& error) {
        out << error.message() << Qt::endl;
        Database::CloseConnection(kConnection);
        return 2;
    }
    Database::CloseConnection(kConnection);

    // Uses at least 1 ms so the rates below never divide by zero; for example, 90500 ms gives 90.5
    // s.
    const double seconds = std::max<double>(tally.durationMs, 1) / 1000.0;
    const bool noDuplicate = v.duplicates == 0;
    // Short label rows also fail this verdict.
    const bool requestedOnce = v.missing == 0 && v.unrequested == 0 && v.createdCountWrong == 0 &&
                               tally.labelRowsShort == 0;
    const bool scansLogged = v.lostScans == 0 && v.extraScans == 0 && tally.badAnswers == 0;
    const bool endsReported = tally.unreportedEnds == 0;
    const bool noErrors = tally.errors == 0;
    // scanMismatches is only reported; it is lostScans and extraScans that decide the scan
    // verdict.
    const bool passed = noDuplicate && requestedOnce && scansLogged && endsReported && noErrors;

    out << QStringLiteral("stations %1, %2 s\n")
               .arg(options.journals.size())
               .arg(seconds, 0, 'f', 1);
    out << QStringLiteral(
               "prints %1 (%2 through the print command and the dispatcher), cases "
               "asked %3, distinct cases requested %4 (%5 of them by more than one "
               "station)\n")
               .arg(tally.prints)
               .arg(tally.dispatched)
               .arg(tally.casesAsked)
               .arg(tally.requested.size())
               .arg(tally.requestedByMore.size());
    out << QStringLiteral("cases created %1 (%2 per second), scans %3 (%4 per second)\n")
               .arg(v.casesCreated)
               .arg(v.casesCreated / seconds, 0, 'f', 1)
               .arg(tally.scanCount)
               .arg(tally.scanCount / seconds, 0, 'f', 1);
    out << QStringLiteral("errors reported %1 (locked or busy: %2)\n")
               .arg(tally.errors)
               .arg(tally.busyErrors);
    qint64 longestOutageMs = 0;
    int resumed = 0;
    for (const StationOutages& station : tally.outages) {
        longestOutageMs = std::max(longestOutageMs, station.longestMs);
        resumed += station.resumed ? 1 : 0;
        out << QStringLiteral("  %1 without a server %2 times, longest %3 s%4\n")
                   .arg(station.station)
                   .arg(station.count)
                   .arg(station.longestMs / 1000.0, 0, 'f', 1)
                   .arg(station.resumed ? QString() : QStringLiteral(", not back at its end"));
    }
    // The lost count combines missing cases with scans the log lacks.
    const qint64 lost = v.missing + v.lostScans;
    out << QStringLiteral(
               "outages: %1 stations without a server, %2 of them resumed, longest %3 s; "
               "prints left unsure %4, scans left unsure %5; lost %6\n")
               .arg(tally.outages.size())
               .arg(resumed)
               .arg(longestOutageMs / 1000.0, 0, 'f', 1)
               .arg(tally.inDoubtPrints)
               .arg(tally.unsureScanCount)
               .arg(lost);
    for (const QString& fault : faults)
        out << "  " << fault << '\n';
    out << "no duplicate case number: " << Passed(noDuplicate) << '\n'
        << "every requested case exists exactly once: " << Passed(requestedOnce) << '\n'
        << "every scan logged once: " << Passed(scansLogged) << '\n'
        << "no station ended by an error it did not report: " << Passed(endsReported) << '\n'
        << "no error reported: " << Passed(noErrors) << '\n'
        << (passed ? "SOAK PASSED" : "SOAK FAILED") << Qt::endl;
    // For the drill, duplicates add duplicated case numbers and extra logged scans together.
    const qint64 duplicates = v.duplicates + v.extraScans;
    const int stations = static_cast<int>(options.journals.size());
    // The drill passes only if the number of stations that printed after the failover equals the
    // number of journals. It does not use noErrors, so reported errors alone do not fail the
    // drill.
    const bool drillPassed = lost == 0 && duplicates == 0 && failover.stationsResumed == stations &&
                             requestedOnce && scansLogged && endsReported;
    if (failover.atMs > 0) {
        out << QStringLiteral(
                   "failover: lost %1, duplicates %2, stations resumed %3 of %4, longest "
                   "outage %5 s")
                   .arg(lost)
                   .arg(duplicates)
                   .arg(failover.stationsResumed)
                   .arg(stations)
                   .arg(longestOutageMs / 1000.0, 0, 'f', 1)
            << Qt::endl;
    }

    if (!options.summaryPath.isEmpty()) {
        QJsonObject summary{
            {"stations", static_cast<int>(options.journals.size())},
            {"seconds", seconds},
            {"prints", tally.prints},
            {"dispatched", tally.dispatched},
            {"casesAsked", tally.casesAsked},
            {"casesRequested", static_cast<qint64>(tally.requested.size())},
            {"casesRequestedByMore", static_cast<qint64>(tally.requestedByMore.size())},
            {"casesCreated", v.casesCreated},
            {"scans", tally.scanCount},
            {"errors", tally.errors},
            {"busyErrors", tally.busyErrors},
            {"duplicates", v.duplicates},
            {"missing", v.missing},
            {"unrequested", v.unrequested},
            {"createdCountWrong", v.createdCountWrong},
            {"labelRowsShort", tally.labelRowsShort},
            {"scanMismatches", v.scanMismatches},
            {"lostScans", v.lostScans},
            {"extraScans", v.extraScans},
            {"lost", lost},
            {"stationsWithOutage", static_cast<qint64>(tally.outages.size())},
            {"stationsResumed", resumed},
            {"longestOutageMs", longestOutageMs},
            {"inDoubtPrints", tally.inDoubtPrints},
            {"unsureScans", tally.unsureScanCount},
            {"badAnswers", tally.badAnswers},
            {"unreportedEnds", tally.unreportedEnds},
            {"faults", QJsonArray::fromStringList(faults)},
            {"passed", passed},
            {"stationsPrintingAfterFailover", failover.stationsResumed},
            {"drillPassed", drillPassed}};
        QFile file(options.summaryPath);
        // A summary file that cannot be opened is skipped, and the exit status is unaffected.
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(QJsonDocument(summary).toJson());
    }
    // When a failover time is given, the drill verdict decides the exit status instead of the soak
    // verdict.
    if (failover.atMs > 0)
        return drillPassed ? 0 : 1;
    return passed ? 0 : 1;
}
