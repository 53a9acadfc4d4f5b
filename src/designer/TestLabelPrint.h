#pragma once

#include "DesignerData.h"
#include "RunLabelJob.h"

#include <QString>

class QWidget;

// The query of a test label job: the one row of its row file.
inline constexpr char kTestLabelQuery[] = "select * from label_row";

// Writes a row into a new embedded database file: one table label_row with the row's
// columns (a name given twice keeps its last value, as a label takes it) and the row,
// each value as the label shows it (numbers as numbers, dates and times as ISO texts).
// Throws TolvaneError when the file cannot be written.
void WriteRowFile(const QString& path, const FillRow& row);

// Prints one label on a printer (or the PDF folder entry) through the dispatcher Quillon,
// exactly as a label job prints: the format text as it stands (saved or not), written into
// a temporary folder under the format's file name, and the row the designer shows, as a
// one-row file there, with the printer forced (a printer the format names gives way), one
// copy, and the sample job's time-out. The job runs beside the designer's window, with the
// progress window. Throws TolvaneError saying why when the label did not print: the
// dispatcher's reason, that it was cancelled, or the job that could not be made ready.
//
// A job that ran is recorded (RecordTestLabel) in the job log of `dataSource`, the plant's
// label data source the designer reads, for `gradeId` (0: none).
void PrintTestLabel(const QString& formatText, const QString& formatFileName, const FillRow& row,
                    const QString& printer, QWidget* caller, const QString& dataSource = QString(),
                    int gradeId = 0);

// Writes a test label job's record into the job log of a label data source (named as the
// dispatcher's -d[...] names one: an embedded database file, or a PostgreSQL service, whose
// role must then be allowed to add records), with the station and login that started the
// designer (kDesignerStationVariable, kDesignerLoginVariable; the operating-system user
// when the designer was started by hand). Without a data source nothing is recorded.
// Returns an empty text when written, else why not (in the log too); never throws.
QString RecordTestLabel(const QString& dataSource, int gradeId, const QString& formatFileName,
                        const QString& printer, const LabelJobResult& result);
