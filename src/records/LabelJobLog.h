#pragma once

#include "Record.h"

#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>

// One label job a station ran, as the job log keeps it: who (station, login), where
// (printer, the PDF file), what (kind, format, grade or run, case range, copies, the labels
// that came out), when it began and ended, what became of it (printed, failed with the
// dispatcher's reason, cancelled), and how many cases of its range had been printed before.
// The print procedure writes one per job it runs; the reprint question and the history
// read them.
class LabelJobLog : public Record {
public:
    LabelJobLog();

    RECORD_INT(LabelJobLogId)
    RECORD_TEXT(JobKind)
    RECORD_INT(StationId)
    RECORD_TEXT(StationCode)
    RECORD_TEXT(LoginName)
    RECORD_TEXT(PrinterName)
    RECORD_TEXT(FormatFile)
    RECORD_TEXT(PdfFile)
    RECORD_INT(GradeId)
    RECORD_INT(ProductionRunId)
    RECORD_INT(FirstCase)
    RECORD_INT(LastCase)
    RECORD_INT(Copies)
    RECORD_INT(Labels)
    RECORD_INT(PrintedBefore)
    RECORD_DATETIME(StartedTime)
    RECORD_DATETIME(EndedTime)
    RECORD_TEXT(Result)
    RECORD_TEXT(Reason)

    // JobKind.
    static const QString kCaseLabels;  // "CASES": Print on the print screen
    static const QString kSamples;     // "SAMPLE"
    static const QString kStemList;    // "STEMLIST"
    static const QString kTestLabel;   // "TESTLABEL": the label designer's
    // Result.
    static const QString kPrinted;    // "PRINTED"
    static const QString kFailed;     // "FAILED"
    static const QString kCancelled;  // "CANCELLED"

    // The grade's jobs, newest first, at most `most` of them (0: all).
    void LoadGradeHistory(int gradeId, int most = 0);

    // What the log knows of the labels of a grade's case range: how many of its case
    // numbers (those in `leftOut` not counted) were in a range of case or sample labels
    // that printed, and the newest of those jobs (its end, station and login).
    struct EarlierPrints {
        int cases = 0;
        QDateTime last;
        QString stationCode;
        QString loginName;
    };
    EarlierPrints FindPrintedBefore(int gradeId, int firstCase, int lastCase,
                                    const QList<int>& leftOut = {});
};

// How many of the numbers firstCase to lastCase lie in at least one of the ranges (first,
// last), those in `leftOut` not counted.
int CaseNumbersInRanges(const QList<QPair<int, int>>& ranges, int firstCase, int lastCase,
                        const QList<int>& leftOut = {});
