#pragma once

#include "DesignerData.h"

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
// copy, and the sample job's time-out. Throws TolvaneError saying why when the label did not
// print: the dispatcher's reason, or the job that could not be made ready.
void PrintTestLabel(const QString& formatText, const QString& formatFileName, const FillRow& row,
                    const QString& printer, QWidget* caller);
