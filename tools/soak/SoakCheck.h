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
// Prints the figures and the verdicts; writes them as JSON into summaryPath when given.
struct SoakCheckOptions {
    QString server;
    QString database;
    QString user;
    QString password;
    QStringList journals;
    QString summaryPath;
};

// 0: every property holds; 1: one does not; 2: the database could not be opened.
int RunSoakCheck(const SoakCheckOptions& options);
