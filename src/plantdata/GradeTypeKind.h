#pragma once

#include "PlantKind.h"
#include "TableWriter.h"

#include <QHash>

// grade-types.csv: the types of grade (leaf, strip, stem, by-product, ...), named by their
// code. The category says what a grade of the type prints: CASE grades print case labels,
// whose barcode must carry the prized codes; STEM and BYPRODUCT grades are on the stem
// label list.
class GradeTypeKind : public PlantKind {
public:
    enum Column { Code, Description, Category, SortOrder };

    GradeTypeKind();

    QString ReadCell(int column, const QString& text, bool decimalComma) const override;
    void Complete(QStringList& values, const PlantRecord* stored, const RowOrigin& origin,
                  QVector<RowProblem>& problems) override;
    void Write(QSqlDatabase db, const QStringList& values, const PlantRecord* stored,
               int id) override;
    QVector<LateProblem> Finish(QSqlDatabase db, bool write) override;
    QStringList Tables() const override;

    // Whether grades of the type (a code as a reference resolved it) print case labels, as
    // the type is after this import: its category is CASE. A grade without a type does too.
    bool PrintsCaseLabels(const QString& code) const;

protected:
    QVector<PlantRecord> LoadRecords(QSqlDatabase db) override;
    QString Noun() const override { return QStringLiteral("grade type"); }

private:
    QHash<QString, QString> m_importedCategories;  // key -> category
    TableWriter m_writer;
};
