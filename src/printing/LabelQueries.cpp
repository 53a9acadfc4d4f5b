/*
 * Builds the SQL text that the label jobs hand to the dispatcher, and the weight options of the
 * single-grade stem job. Codes are trimmed and quoted through SqlText. Case numbers are checked by
 * CaseNumberText and then written unchanged. Ids and years are written by QString::number, so no
 * typed text other than the checked case numbers and the quoted codes enters a query.
 */
#include "LabelQueries.h"

#include "Criteria.h"
#include "NumberPattern.h"
#include "RecordError.h"
#include "Text.h"

#include <QRegularExpression>

namespace {

// A case number text as the screen hands it over: digits, perhaps signed, perhaps with
// blanks around them. Nothing else may reach the query.
QString CaseNumberText(const QString& text, const char* which) {
    // Optional spaces, an optional sign, at least one digit, optional spaces: "0042" and " -7 "
    // pass; "12a", "1 2", "" and a tab-padded number throw.
    static const QRegularExpression wholeNumber(QStringLiteral("^ *[+-]?[0-9]+ *$"));
    if (!wholeNumber.match(text).hasMatch()) {
        // The message quotes at most 40 characters of the refused text.
        throw RecordError(QStringLiteral("The %1 case number \"%2\" is not a whole number.")
                              .arg(QLatin1String(which), text.left(40)));
    }
    // The text is returned as typed, blanks and leading zeros included.
    return text;
}

QString Weight(double value, const QString& pattern) {
    // Every finite double formats. A NaN or an infinity is written as no weight at all (an
    // empty value), which the dispatcher refuses: no label goes out with a made-up 000.0.
    return FormatNumberPattern(value, pattern).value_or(QString());
}

}  // namespace

QString BuildCaseLabelQuery(int gradeId, const QString& prizedGradeCode,
                            const QString& prizedCompanyCode, int cropYear,
                            const QString& firstCase, const QString& lastCase) {
    // The grade id is written twice: into the user-string call and into the gradeid filter.
    const QString grade = QString::number(gradeId);
    QString query;
    query += QStringLiteral("select *, dbo.udfuserdefstring( 'Grade', ") + grade +
             QStringLiteral(", '|' ) UserStringGrade ");
    // Each piece starts and ends with a blank so that joined clauses never run together.
    query += QStringLiteral(" from vprizedcaselabel where prizedgradecode = ") +
             SqlText(TrimBlanks(prizedGradeCode)) + u' ';
    query +=
        QStringLiteral(" and prizedcompanycode = ") + SqlText(TrimBlanks(prizedCompanyCode)) + u' ';
    query += QStringLiteral(" and cropyear = ") + QString::number(cropYear);
    // The first number is checked before the last, so a query with both numbers bad reports the
    // first.
    query += QStringLiteral(" and containernumber between ") + CaseNumberText(firstCase, "first") +
             QStringLiteral(" and ") + CaseNumberText(lastCase, "last");
    query += QStringLiteral(" and gradeid = ") + grade;
    query += QStringLiteral(" order by containernumber");
    return query;
}

QString BuildStemGradeQuery(int productionRunId, std::optional<int> gradeId) {
    QString query;
    // With a grade, only the columns the single-grade label uses are selected; without one, every
    // column is. The category filter applies in both cases.
    if (gradeId) {
        query += QStringLiteral(
            "select GradeCode, PrizedGradeCode, PrizedCompanyCode, ProductionDate, "
            "ProductionGradeCode, CropYear, grossweight, tareweight, netweight, PrizedUOM, "
            "ShiftNumber, CompanyCode ");
    } else {
        query += QStringLiteral("select * ");
    }
    query += QStringLiteral(" from vprizinggrade where productionrunid = ") +
             QString::number(productionRunId);
    query += QStringLiteral(" AND Category in ('STEM', 'BYPRODUCT') ");
    if (gradeId) {
        query += QStringLiteral(" AND GradeId = ") + QString::number(*gradeId);
    }
    return query;
}

QString BuildWeightOptions(double grossWeight, double tareWeight, double netWeight) {
    // Example, following the header's rounding: 12.34, 5.2 and 7.1 give "-GROSSWEIGHT[012.3]
    // -TAREWEIGHT[05.2] -NETWEIGHT[007.1] ", trailing blank included, ready to follow the query
    // option.
    return QStringLiteral("-GROSSWEIGHT[") + Weight(grossWeight, QStringLiteral("000.0")) +
           QStringLiteral("] -TAREWEIGHT[") + Weight(tareWeight, QStringLiteral("00.0")) +
           QStringLiteral("] -NETWEIGHT[") + Weight(netWeight, QStringLiteral("000.0")) +
           QStringLiteral("] ");
}
