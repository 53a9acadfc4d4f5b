#pragma once

#include <QColor>
#include <QDateTime>
#include <QString>

// One label job as the history lists it (a row of the job log, LabelJobLog), and the texts
// and colour of its row. Plain data, so that the rules are tested without a window.
struct PrintHistoryJob {
    QDateTime started;
    QString stationCode;
    QString loginName;
    QString printerName;
    QString kind;  // LabelJobLog::kCaseLabels, ...
    int firstCase = 0;
    int lastCase = 0;
    int labels = 0;
    int printedBefore = 0;
    QString result;  // LabelJobLog::kPrinted, ...
    QString reason;
    QString pdfFile;
};

class LabelJobLog;

// The current row of a loaded job log.
PrintHistoryJob CurrentHistoryJob(const LabelJobLog& log);

// The history's columns, in order.
QStringList PrintHistoryHeadings();
// "2011/10/04 08:12<TAB>PACK2<TAB>operator<TAB>Zebra<TAB>5021-5070<TAB>100<TAB>Printed".
// The cases: "5021-5070", "999-1000 (Sample)", "Stem Label" (no range); the result:
// "Printed", "Printed (30 Before)" when cases of the range had been printed before, "Failed",
// "Cancelled".
QString PrintHistoryRowText(const PrintHistoryJob& job);
// The line under the list for the selected job: the PDF file a job wrote, or why it failed.
QString PrintHistoryDetail(const PrintHistoryJob& job);
// A failed job's row is light red, a cancelled one's light yellow; the others have none
// (an invalid colour).
QColor PrintHistoryRowColour(const PrintHistoryJob& job);
