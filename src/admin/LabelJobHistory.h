#pragma once

#include "AdminDatabase.h"

#include <QDate>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QTextStream>

#include <optional>

// tolvane-admin history: the job log (labeljoblog) as CSV, newest job first, the jobs of one
// grade, of one case number, or since a day, as the print screen's History lists them and
// with everything the log keeps.
namespace LabelJobHistory {

// Which jobs: all of them when nothing is given.
struct Filter {
    QString gradeCode;              // the grade's code (GradeCode, e.g. JTI-C2L-11)
    std::optional<int> caseNumber;  // jobs whose case range holds it
    std::optional<QDate> since;     // jobs started on that day or later
};

// The options of the command, each with a value.
QStringList Options();
// The filter the options' values give (--grade CODE, --case N, --since yyyy-MM-dd or
// yyyy/MM/dd). Throws ArgumentError for a value that cannot be used.
Filter ReadFilter(const QMap<QString, QString>& values);

// Writes the header line and one line per job. Throws RecordError when the database cannot
// be read, TolvaneError when no grade has the code.
void WriteCsv(const AdminDatabase::Target& target, const Filter& filter, QTextStream& out);

// One CSV line (without its line end): the fields separated by commas; a field that holds a
// comma, a double quote, a line break or a blank at either end is written between double
// quotes, each double quote in it doubled, so that any text reads back as it was.
QString CsvLine(const QStringList& fields);

}  // namespace LabelJobHistory
