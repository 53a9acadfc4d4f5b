#pragma once

#include "TolvaneError.h"

#include <QSqlDatabase>
#include <QString>
#include <QVector>

// Taking a plant's data in from its CSV files (docs/plant-data.md): each file holds one kind
// of thing (companies.csv, grades.csv, ...), its records named by the plant's own keys.
namespace PlantData {

// A file to import and the kind it holds (PlantKinds::Names).
struct ImportFile {
    QString path;
    QString kind;
};

enum class ImportMode {
    Write,  // write the records
    Check,  // only find out what would be written, and every problem
};

// What an import did, or a check found it would do, with one kind's rows.
struct KindSummary {
    QString kind;
    int inserted = 0;
    int updated = 0;
    int unchanged = 0;
};

// One problem of an import: the file, the line (0: the file as a whole), the column (empty:
// the row as a whole) and the value, and the rule it breaks.
struct ImportProblem {
    QString file;
    int line = 0;
    QString column;
    QString value;  // as the message shows it: cut and with control characters escaped
    bool hasValue = false;
    QString rule;

    // "grades.csv line 7, column PrizedGrade, value "8\t3": ..."
    QString Text() const;
};

// An import refused: every problem is counted, the first kListedProblems are kept.
class ImportRefused : public TolvaneError {
public:
    static constexpr int kListedProblems = 100;

    ImportRefused(QVector<ImportProblem> problems, int total);
    const QVector<ImportProblem>& problems() const { return m_problems; }
    int total() const { return m_total; }

private:
    QVector<ImportProblem> m_problems;
    int m_total;
};

// Imports the files into the open database, inside the transaction the caller holds and
// commits: the kinds in their order (PlantKinds), each after the kinds it refers to, so a
// row may name a record the database holds or one of any file of the import. A key of the
// database is updated, a new key inserted; nothing is deleted. Every row is checked; when
// any breaks a rule, ImportRefused lists them and the caller must roll back (what was
// written meanwhile is then undone). A database of an older schema is brought up to date
// first. Returns what was done per kind of the files given, in the kinds' order. Throws
// RecordError when the database fails.
QVector<KindSummary> Import(QSqlDatabase db, const QVector<ImportFile>& files, ImportMode mode);

}  // namespace PlantData
