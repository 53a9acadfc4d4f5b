#pragma once

#include "RunLabelJob.h"

#include <QString>

// A label job as its record in the job log (LabelJobLog) keeps it, besides what became of
// it (LabelJobResult).
struct LabelJobEntry {
    QString kind;  // LabelJobLog::kCaseLabels, kSamples, kStemList or kTestLabel
    int stationId = 0;
    QString stationCode;
    QString loginName;
    QString printerName;
    QString formatFile;
    int gradeId = 0;    // 0: none (the stem list of a whole run, a test label)
    int runId = 0;      // the run of a stem list
    int firstCase = 0;  // the case range; 0 to 0: none
    int lastCase = 0;
    int copies = 0;
    qint64 labels = 0;      // the labels the job was to print (a printed job's count stands
                            // when the dispatcher told none)
    int printedBefore = 0;  // cases of the range that had been printed before
};

// Writes the job's record, after the job, in a transaction of its own (on the process-wide
// connection, or on the named one): a record that cannot be written loses neither the cases
// nor the print. Returns an empty text when it was written, else why not (written to the
// program's log as well). Never throws.
QString RecordLabelJob(const LabelJobEntry& entry, const LabelJobResult& result,
                       const QString& connectionName = QString());
