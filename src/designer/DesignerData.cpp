/*
 * Supplies the designer with rows to fill a label. ReadRowSets opens the data source once and runs
 * the grade's case query, the all-cases query and the stem grade query through LabelData::Run,
 * keeping each result with rows as a RowSet. BestRowSet picks the set that covers most of a
 * format's columns. MakeFillRow takes one row of that set and appends a sample value for every
 * column the format names that the row lacks. Sample values come from a fixed table of view
 * columns, from Platform::Today for the date columns (so a test date set through Platform shows),
 * or from the pattern.
 */
#include "DesignerData.h"

#include "LabelData.h"
#include "LabelRenderer.h"
#include "NumberPattern.h"
#include "Platform.h"

#include <QDate>
#include <QHash>

namespace {

// The columns of the label views, with what a plant would have in them. The case barcode
// is a format 1 barcode of the same case (docs/barcode.md), so a scanner reads it back.
QVariant KnownSample(const QString& upperColumn) {
    // Built once on first call and looked up by the upper-cased name, so callers must upper-case
    // it; a column not in the table gives an invalid QVariant, which SampleValue tests for.
    static const QHash<QString, QVariant> samples = {
        {QStringLiteral("CONTAINERID"), 1042},
        {QStringLiteral("CONTAINERNUMBER"), 123},
        {QStringLiteral("GRADEID"), 7},
        {QStringLiteral("GRADECODE"), QStringLiteral("B1F")},
        {QStringLiteral("GRADEDESCRIPTION"), QStringLiteral("Sample grade, first quality")},
        {QStringLiteral("PRIZEDGRADECODE"), QStringLiteral("B1F")},
        {QStringLiteral("PRIZEDCOMPANYCODE"), QStringLiteral("HARVEST")},
        {QStringLiteral("CROPYEAR"), 2024},
        {QStringLiteral("COMPANYCODE"), QStringLiteral("HARVEST")},
        {QStringLiteral("COMPANYNAME"), QStringLiteral("Harvest Hill Farms")},
        {QStringLiteral("GROSSWEIGHT"), 92.9},
        {QStringLiteral("TAREWEIGHT"), 2.5},
        {QStringLiteral("NETWEIGHT"), 90.4},
        {QStringLiteral("ADJUSTEDNETWEIGHT"), 90.4},
        {QStringLiteral("WEIGHTUOM"), QStringLiteral("KG")},
        {QStringLiteral("STATIONCODE"), QStringLiteral("PACK1")},
        {QStringLiteral("JTIBATCHNO"), QStringLiteral("B-0001")},
        {QStringLiteral("LOTPO"), QStringLiteral("PO-1234")},
        {QStringLiteral("CONTAINERSTATUS"), QStringLiteral("A")},
        {QStringLiteral("COPIES"), 1},
        {QStringLiteral("CASEBARCODE"), QStringLiteral("HARVEST      B1F24000123009040")},
        {QStringLiteral("USERSTRINGGRADE"), QStringLiteral("Sample user string")},
        {QStringLiteral("PRODUCTIONRUNID"), 1},
        {QStringLiteral("PRIZEDHEADERSTAGEID"), 1},
        {QStringLiteral("PRODUCTIONGRADECODE"), QStringLiteral("RUN-1")},
        {QStringLiteral("PRIZEDUOM"), QStringLiteral("KG")},
        {QStringLiteral("SHIFTNUMBER"), 1},
        {QStringLiteral("CATEGORY"), QStringLiteral("STEM")},
        {QStringLiteral("GRADETYPECODE"), QStringLiteral("STEM")},
        {QStringLiteral("INCLUDEFLAG"), QStringLiteral("Y")},
    };
    // Kept out of the static table so that each call reads the date again and follows a test date
    // set with Platform::setTestToday.
    if (upperColumn == QStringLiteral("DATEPACKED") ||
        upperColumn == QStringLiteral("PRODUCTIONDATE")) {
        return Platform::Today();
    }
    return samples.value(upperColumn);
}

// The rows of one query as a set; an empty set when it has none.
RowSet ReadSet(LabelData& data, const QString& title, const QString& query) {
    // The first callback sets the columns once and the second appends each row; a query that
    // returns no rows still leaves its columns set, but callers drop such a set by its empty rows.
    RowSet set{title, {}, {}};
    data.Run(
        query, QueryLimitsFromEnvironment(),
        [&](const QStringList& columns) { set.columns = columns; },
        [&](const QVariantList& row) { set.rows << row; });
    return set;
}

}  // namespace

QString GradeCasesQuery(int gradeId) {
    const QString grade = QString::number(gradeId);
    // QString::arg replaces every %1 with the same grade number, then %2 with the row limit; the
    // grade goes into the SQL as the digits of an int.
    return QStringLiteral(
               "select *, dbo.udfuserdefstring( 'Grade', %1, '|' ) UserStringGrade "
               "from vprizedcaselabel where gradeid = %1 order by containernumber "
               "limit %2")
        .arg(grade)
        .arg(kRowsPerSet);
}

QString CasesQuery() {
    return QStringLiteral(
               "select *, dbo.udfuserdefstring( 'Grade', gradeid, '|' ) UserStringGrade "
               "from vprizedcaselabel order by gradeid, containernumber limit %1")
        .arg(kRowsPerSet);
}

QString StemGradesQuery() {
    return QStringLiteral(
               "select * from vprizinggrade where Category in ('STEM', 'BYPRODUCT') "
               "order by productionrunid, gradeid limit %1")
        .arg(kRowsPerSet);
}

QList<RowSet> ReadRowSets(const QString& dataSource, int gradeId) {
    LabelData data(ResolveDataSource(dataSource));
    QList<RowSet> sets;
    // A gradeId of 0 means no grade, so only the two general sets are read.
    if (gradeId != 0) {
        RowSet cases = ReadSet(data, QString(), GradeCasesQuery(gradeId));
        if (!cases.rows.isEmpty()) {
            QString grade = QString::number(gradeId);
            // The title names the grade by the GradeCode of the first row when such a column
            // exists (any letter case; the last such column wins), else by the number: gradeId 7
            // with GradeCode "B1F" gives "Cases Of Grade B1F".
            for (qsizetype i = 0; i < cases.columns.size(); ++i) {
                if (cases.columns[i].compare(QStringLiteral("GradeCode"), Qt::CaseInsensitive) ==
                    0) {
                    grade = cases.rows.first().value(i).toString();
                }
            }
            cases.title = QStringLiteral("Cases Of Grade %1").arg(grade);
            sets << cases;
        }
    }
    // Both queries run before either set is tested, and an exception from either one leaves this
    // function without returning any set.
    for (RowSet set :
         {ReadSet(data, QStringLiteral("Cases"), CasesQuery()),
          ReadSet(data, QStringLiteral("Stem And By-Product Grades"), StemGradesQuery())}) {
        if (!set.rows.isEmpty()) {
            sets << set;
        }
    }
    return sets;
}

int BestRowSet(const QList<RowSet>& sets, const LabelFormat& format) {
    const QStringList wanted = format.Columns();
    int best = -1;
    int bestCount = 0;
    for (int i = 0; i < sets.size(); ++i) {
        QStringList have;
        for (const QString& column : sets[i].columns) {
            have << column.toUpper();
        }
        int count = 0;
        // The set's names are upper-cased, so a wanted name matches only when it is upper case as
        // Columns() gives it.
        for (const QString& column : wanted) {
            count += have.contains(column) ? 1 : 0;
        }
        // Only a strictly larger count replaces the best, so the earlier set wins a tie and a set
        // with no match is never chosen: counts 3, 5, 5 give 1; counts 0, 0 give -1.
        if (count > bestCount) {
            best = i;
            bestCount = count;
        }
    }
    return best;
}

QVariant SampleValue(const QString& column, const QString& pattern) {
    const QVariant known = KnownSample(column.toUpper());
    // A known sample is used as it is when there is no pattern, or when FormatLabelValue yields a
    // result with the pattern; otherwise a value chosen by the pattern follows.
    if (known.isValid() && (pattern.isEmpty() || FormatLabelValue(known, pattern))) {
        return known;
    }
    if (pattern.isEmpty()) {
        return column;
    }
    if (IsNumberPattern(pattern)) {
        return 1234.5;
    }
    return Platform::Today();
}

FillRow MakeFillRow(const LabelFormat& format, const RowSet* set, int row) {
    FillRow fill;
    QStringList have;
    // A null set or a row out of range leaves the row empty, so every column the format names gets
    // a sample value.
    if (set && row >= 0 && row < set->rows.size()) {
        fill.columns = set->columns;
        fill.values = set->rows[row];
    }
    for (const QString& column : fill.columns) {
        have << column.toUpper();
    }
    for (const LabelElement& element : format.elements) {
        for (const TemplatePart& part : element.value) {
            // Parts with no column and columns already present (any letter case) are skipped;
            // adding to have stops a column the format names twice from getting two samples.
            if (part.column.isEmpty() || have.contains(part.column.toUpper())) {
                continue;
            }
            have << part.column.toUpper();
            fill.columns << part.column;
            fill.values << SampleValue(part.column, part.pattern);
            fill.sampled << part.column;
        }
    }
    return fill;
}
