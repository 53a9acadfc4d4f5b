#pragma once

#include "LabelFormat.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

// The rows the designer fills a label with: rows of the plant's label data source, read
// the way the dispatcher reads a job's rows (src/quillon/LabelData.h), or sample values.

// One set of rows to choose a row from.
struct RowSet {
    QString title;  // as the designer lists it
    QStringList columns;
    QList<QVariantList> rows;
};

// At most this many rows of each set are read.
inline constexpr int kRowsPerSet = 100;

// The queries of the row sets: the grade's own cases and all cases (the case label view,
// with the grade's user string as the case label job has it), and the stem and by-product
// grades (the stem list view). Each in a fixed order, at most kRowsPerSet rows.
QString GradeCasesQuery(int gradeId);
QString CasesQuery();
QString StemGradesQuery();

// Reads the row sets of a data source (named as the dispatcher's -d[...] names one): the
// grade's cases when gradeId is not 0, all cases, the stem and by-product grades; a set
// without rows is left out. Throws TolvaneError (the dispatcher's QuillonError) when the
// data source cannot be opened or a query fails.
QList<RowSet> ReadRowSets(const QString& dataSource, int gradeId);

// The set that suits a format best: the one that has the most of the columns the format
// names (the earlier of equals), or -1 when none has any of them (sample values then).
int BestRowSet(const QList<RowSet>& sets, const LabelFormat& format);

// A sample value for a column shown with a pattern (empty: none): the value a plant would
// have for the columns of the label views (a case number, a weight, today's date, ...),
// and for any other column one that suits the pattern: a number for a number pattern,
// today's date for a date pattern, else the column's name.
QVariant SampleValue(const QString& column, const QString& pattern);

// The row a label is filled with: the chosen row (none: sample values only), then, as
// more columns, a sample value for every column the format names that the row lacks.
struct FillRow {
    QStringList columns;
    QVariantList values;
    QStringList sampled;  // the format's columns given sample values, as the format names them
};
FillRow MakeFillRow(const LabelFormat& format, const RowSet* set, int row);
