#pragma once

#include <QString>

// One headless packing station of the soak (docs/testing.md, "Many stations"): it logs in
// as a station does (LoginProcedure, plant mode, its own station code), then until its
// time is up prints ranges of case labels of the plant's label grades and scans every
// label of each range back, writing all it asked, got, scanned and every error into its
// journal (SoakJournal).
//
// A print takes its start case as the print screen offers it (the grade's StartCaseDefault)
// or, one print in four, a few numbers before it, as an operator printing a range again;
// stations printing at once therefore ask for the same numbers. Every dispatchEvery-th
// print runs the whole Print command (CasePrintRun: the cases, then the label job through
// the dispatcher into the PDF folder); the others create the cases as that command does
// (PrizedCase::CreateCases with its arguments). The labels' barcodes are the CaseBarcode
// column of the case label query the dispatcher runs; each is scanned as the scanner port
// delivers it (ScanTextFromBytes) and checked by ScanVerification, which logs it.
//
// A server that cannot be reached, or that only reads now, is an outage, not an error: the
// station journals it ("outage"), pauses and tries again, each pause twice the one before
// (0.1 s up to 2 s), and journals how long it was without a server once a print works again
// ("resumed"). An outage longer than outageLimitSeconds stops it (a fatal error). A scan
// whose answer the outage took is journaled as unsure: the server may have logged it.
//
// Nobody sits at the station: what the login or the print command tells the operator is
// journaled as an error, and of their questions it answers Yes to the copies (it asked for
// them itself) and No to a range with deleted cases (the print stops, an error).
struct SoakStationOptions {
    QString server;
    QString database;
    QString user;
    QString password;
    QString station;
    QString journal;
    QString dataSource;  // the label data source of dispatched prints
    int seconds = 60;
    int dispatchEvery = 0;  // 0: no print through the dispatcher
    int maxCases = 20;      // cases of one print: 1 to maxCases
    int outageLimitSeconds = 120;
    quint32 seed = 0;
};

// Runs the station; returns its exit status (0 when it ran its time, 1 when it could not
// log in or stopped at an error it journaled).
int RunSoakStation(const SoakStationOptions& options);
