#pragma once

#include "PlantKind.h"

#include <QSqlDatabase>
#include <QStringList>
#include <QVector>

#include <memory>
#include <vector>

// Every kind of the plant's files, in the order they are read and imported: each after the
// kinds it refers to (the run schedule, runs.csv and run-grades.csv, last).
class PlantKinds {
public:
    PlantKinds();
    ~PlantKinds();
    PlantKinds(const PlantKinds&) = delete;
    PlantKinds& operator=(const PlantKinds&) = delete;

    const QVector<PlantKind*>& InOrder() const { return m_inOrder; }
    // The kind of that name (letter case ignored), or null.
    PlantKind* Find(const QString& name) const;

    // The kinds' names in their order: companies, grades, ...
    static QStringList Names();
    // The kind a file is named after ("Grades.CSV" is grades), or empty.
    static QString KindOfFile(const QString& path);

    // Brings a database of an older schema up to the program's, inside the caller's
    // transaction (an import needs the columns of the newest schema). Throws RecordError.
    static void BringSchemaUpToDate(QSqlDatabase db);

private:
    std::vector<std::unique_ptr<PlantKind>> m_kinds;
    QVector<PlantKind*> m_inOrder;
};
