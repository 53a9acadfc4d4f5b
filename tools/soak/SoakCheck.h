#pragma once

#include <QString>
#include <QStringList>

// The checker of a soak: reads every station's journal (SoakJournal) and its exit status
// (the file "<journal>.exit", written by whoever started the station), then the database,
// and judges four properties:
//   1. no case number twice for a grade;
//   2. every requested case exists exactly once (not deleted); a case is requested by a
//      print that ended without an error: every number of its range, whether this station
//      or another one created it. Two stations asking for the same numbers both requested
//      them, and one record each is what must be there. A case a station created that no
//      print requested is a fault as well;
//   3. every scan logged once: the scan log holds, per station, scanned text and answer,
//      exactly as many records as the station's journal has scans, and each label read
//      back to an answer a good label gets;
//   4. no station ended by an error it did not report: each one wrote "done" and ended
//      with status 0, or journaled the error that stopped it.
// Any error a station reported fails the soak as well: under load nothing may fail.
//
// An outage (a server lost or read-only, SoakStation.h) is no error. What it left unsure is
// allowed either way: the cases of a print it cut before the print said what it created
// (its commit may have reached the server), a scan whose answer it took (logged once or
// not at all). The checker reports each station's outages and the longest time it was
// without a server, how many stations resumed, and what was lost: requested cases missing
// and scans journaled with their answer that the log lacks.
// Prints the figures and the verdicts; writes them as JSON into summaryPath when given.
struct SoakCheckOptions {
    QString server;
    QString database;
    QString user;
    QString password;
    QStringList journals;
    QString summaryPath;
    // A failover drill (scripts/failover-drill.sh): when the primary was stopped, in
    // milliseconds since 1970. The check then ends with the drill's verdict line.
    qint64 failoverAtMs = 0;
    // A restore drill: the database is a backup taken between these two moments (since
    // 1970, in milliseconds) while the stations worked. What a station was told before the
    // backup began must be in it; what it was told while the backup ran may be in it or
    // not (as what an outage left unsure); what came after is not looked at, nor how the
    // stations ended.
    qint64 backupBeganMs = 0;
    qint64 backupEndedMs = 0;
};

// A drill's verdict line: "failover: lost L, duplicates D, stations resumed R of N, longest
// outage X s": lost are requested cases missing and scans journaled with their answer that
// the log lacks; duplicates a case number twice and scans logged more often than made; a
// station resumed when a print of it worked after the failover; the longest outage the
// longest time a station was without a server. The drill passes when nothing was lost or
// duplicated, every station resumed, and verdicts 2 to 4 hold; an error a station reported
// (a label job the outage stopped, say) is listed and does not fail it.
//
// 0: every property holds (a drill: it passed); 1: one does not; 2: the database could not
// be opened.
int RunSoakCheck(const SoakCheckOptions& options);
