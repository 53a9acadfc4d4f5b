/*
 * Builds the three lookups' SQL criteria from their search structs and their TAB-joined row texts.
 * Each criteria starts from a base condition, then appends " AND " plus one condition for each
 * filled field, in a fixed order. Typed texts reach SQL only through Like or TextEquals, which
 * quote them with SqlText. A text that holds a NUL becomes the never-true "1 = 0" instead. Ids and
 * years are written as plain numbers.
 */
#include "LookupCriteria.h"

#include "Criteria.h"
#include "Text.h"

#include <QStringList>

namespace {

// Every added condition is prefixed with this, and the base conditions let it be used from the
// first condition on.
const QString kAnd = QStringLiteral(" AND ");

// No record holds a NUL character (PostgreSQL cannot store one, and the record library
// refuses it in a criteria text), so a typed text with one, pasted in, matches nothing.
const QString kMatchesNothing = QStringLiteral("1 = 0");

// Checks for the code point U+0000 anywhere in the text.
bool HoldsNul(const QString& text) {
    return text.contains(QChar(u'\0'));
}

// Only the pattern is checked and quoted. The column names come from this file. The typed "%" and
// "_" are not escaped, so they keep their LIKE meaning.
QString Like(const QString& column, const QString& pattern) {
    return HoldsNul(pattern) ? kMatchesNothing
                             : column + QStringLiteral(" LIKE ") + SqlText(pattern);
}

QString BeginsWith(const QString& column, const QString& text) {
    // Example: "AB" becomes the pattern "AB%", and "contains" below makes "%AB%".
    return Like(column, text + u'%');
}

QString Contains(const QString& column, const QString& text) {
    return Like(column, u'%' + text + u'%');
}

QString TextEquals(const QString& column, const QString& text) {
    return HoldsNul(text) ? kMatchesNothing : column + QStringLiteral(" = ") + SqlText(text);
}

// An int needs no quoting, so no NUL check applies.
QString Equals(const QString& column, int value) {
    return column + QStringLiteral(" = ") + QString::number(value);
}

// The columns of one list row joined by TAB. A TAB inside a value (pasted into a record
// somewhere) would split it into the next column, so it shows as a blank.
QString JoinColumns(QStringList columns) {
    // Each TAB inside a value becomes a blank, so the value cannot shift the columns after it.
    for (QString& column : columns)
        column.replace(u'\t', u' ');
    return columns.join(u'\t');
}

}  // namespace

// --- Grade lookup ------------------------------------------------------------------------

QString GradeLookupCriteria(const GradeSearch& search) {
    // The trailing blank plus kAnd gives a double blank before the first AND, which SQL ignores.
    QString criteria = QStringLiteral("GradeId > 0 ");
    const auto add = [&criteria](const QString& condition) { criteria += kAnd + condition; };
    if (!search.gradeCode.isEmpty())
        add(BeginsWith(QStringLiteral("GradeCode"), search.gradeCode));
    if (search.gradeTypeId != 0)
        add(Equals(QStringLiteral("GradeTypeId"), search.gradeTypeId));
    if (!search.description.isEmpty())
        add(Contains(QStringLiteral("Description"), search.description));
    if (search.companyId != 0)
        add(Equals(QStringLiteral("CompanyId"), search.companyId));
    // Given both a typed year and thisYearOnly, two GrowingYear equalities are written: typed 2020
    // with current year 2024 matches no row.
    if (search.typedYear)
        add(Equals(QStringLiteral("GrowingYear"), *search.typedYear));
    if (search.thisYearOnly)
        add(Equals(QStringLiteral("GrowingYear"), search.currentYear));
    if (search.locationId != 0)
        add(Equals(QStringLiteral("LocationId"), search.locationId));
    // Only an unchecked "all grades" adds the active filter.
    if (!search.allGrades)
        add(QStringLiteral("GradeActiveFlag = 'Y'"));
    return criteria + QStringLiteral(" ORDER BY GradeCode");
}

std::optional<int> GrowingYearNumber(const QString& trimmedText) {
    // The limit of 9 digits keeps the largest value, 999,999,999, within int, so the loop below
    // cannot overflow.
    if (trimmedText.isEmpty() || trimmedText.size() > 9)
        return std::nullopt;
    int year = 0;
    for (const QChar c : trimmedText) {
        // UTF-16 units are compared, so blanks, signs, points and other scripts' digits all fall
        // outside '0'..'9'.
        if (c < u'0' || c > u'9')
            return std::nullopt;
        // Example: "2024" builds 2, 20, 202, then 2024.
        year = year * 10 + (c.unicode() - u'0');
    }
    return year;
}

QString GradeRowText(const QString& companyCode, int growingYear, const QString& gradeCode,
                     const QString& gradeTypeCode, const QString& description,
                     const QString& locationCode, const QString& activeFlag) {
    return JoinColumns({companyCode, QString::number(growingYear), gradeCode, gradeTypeCode,
                        description, locationCode, activeFlag});
}

QString GradeFoundCaption(int count) {
    return QString::number(count) + QStringLiteral(" Grade(s) Found");
}

QString GradeTypeItemText(const QString& gradeTypeCode, const QString& description) {
    return gradeTypeCode + u' ' + description;
}

QString GradeTypesCriteria() {
    return QStringLiteral("SortSequence > 0 ORDER BY SortSequence");
}

QString ProductionSettingsCriteria() {
    return QStringLiteral("ProductionSettingsid > 0");
}

QString CompanyDisplayText(const QString& companyCode, const QString& companyName) {
    // An empty name leaves the code alone. With both texts empty the result is empty.
    return companyName.isEmpty() ? companyCode : companyCode + u' ' + companyName;
}

QString CompanyByCodeCriteria(const QString& companyCode) {
    return QStringLiteral("DeletedFlag = 'N' AND ") +
           TextEquals(QStringLiteral("CompanyCode"), companyCode);
}

QString CompanyByIdCriteria(int companyId) {
    return QStringLiteral("DeletedFlag = 'N' AND ") +
           Equals(QStringLiteral("CompanyId"), companyId);
}

QString CompanyKeyCriteria(int companyId) {
    return Equals(QStringLiteral("CompanyId"), companyId);
}

QString GrowingLocationByCodeCriteria(const QString& locationCode) {
    // The location type is fixed at 1 whatever the code matches.
    return TextEquals(QStringLiteral("LocationCode"), locationCode) +
           QStringLiteral(" AND LocationTypeId = 1");
}

QString LocationByIdCriteria(int locationId) {
    return Equals(QStringLiteral("LocationId"), locationId);
}

// --- Company lookup ----------------------------------------------------------------------

QString CompanyLookupCriteria(const CompanySearch& search) {
    // Deleted companies are always excluded, whatever the search asks for.
    QString criteria = QStringLiteral("DeletedFlag = 'N' AND CompanyId > 0");
    if (!search.code.isEmpty())
        criteria += kAnd + BeginsWith(QStringLiteral("CompanyCode"), search.code);
    if (!search.name.isEmpty())
        criteria += kAnd + BeginsWith(QStringLiteral("CompanyName"), search.name);
    // The three kind checkboxes, each with the condition it adds when checked.
    const struct {
        bool checked;
        const char* condition;
    } kinds[] = {{search.corporation, "CorporateFlag = 'Y'"},
                 {search.customer, "CustomerFlag = 'Y'"},
                 {search.supplier, "SupplierFlag = 'Y'"}};
    QString joiner = kAnd;
    bool first = true;
    for (const auto& kind : kinds) {
        if (!kind.checked)
            continue;
        // The first checked kind opens with " AND (" and later ones join with " OR ": customer
        // plus supplier give " AND (CustomerFlag = 'Y' OR SupplierFlag = 'Y') ".
        criteria += joiner;
        if (first)
            criteria += u'(';
        criteria += QLatin1String(kind.condition);
        joiner = QStringLiteral(" OR ");
        first = false;
    }
    // With no kind checked, no parenthesis and no kind condition are written, so every kind
    // matches.
    if (!first)
        criteria += QStringLiteral(") ");
    return criteria + QStringLiteral(" ORDER BY CompanyCode");
}

QString CompanyRowText(const QString& code, const QString& name, const QString& corporateFlag,
                       const QString& customerFlag, const QString& supplierFlag) {
    return JoinColumns({code, name, corporateFlag, customerFlag, supplierFlag});
}

// --- Location lookup ---------------------------------------------------------------------

QString LocationLookupCriteria(const LocationSearch& search) {
    QString criteria = QStringLiteral("DeletedFlag = 'N' AND LocationId > 0");
    const auto add = [&criteria](const QString& condition) { criteria += kAnd + condition; };
    if (!search.code.isEmpty())
        add(BeginsWith(QStringLiteral("LocationCode"), search.code));
    // The company filter needs both the checkbox and a non-zero company id.
    if (search.companyId != 0 && search.companyOnly)
        add(Equals(QStringLiteral("CompanyId"), search.companyId));
    if (search.locationTypeId != 0)
        add(Equals(QStringLiteral("LocationTypeID"), search.locationTypeId));
    if (!search.city.isEmpty())
        add(BeginsWith(QStringLiteral("City"), search.city));
    if (!search.provinceState.isEmpty())
        add(BeginsWith(QStringLiteral("ProvinceState"), search.provinceState));
    if (!search.postalCode.isEmpty())
        add(BeginsWith(QStringLiteral("PostalCodezip"), search.postalCode));
    return criteria + QStringLiteral(" ORDER BY LocationCode");
}

QString LocationPlaceText(const QString& placeText1, const QString& placeText2,
                          const QString& placeText3) {
    // Each step trims, so empty parts leave no blank at the edges: "", "Regina", "SK" give
    // "Regina", then "Regina SK".
    QString place = TrimBlanks(placeText1);
    place = TrimBlanks(place + u' ' + placeText2);
    return TrimBlanks(place + u' ' + placeText3);
}

QString LocationRowText(const QString& code, const QString& typeDescription,
                        const QString& placeText, const QString& companyName) {
    return JoinColumns({code, typeDescription, placeText, companyName});
}

QString ShowCompanyOnlyCaption(const QString& companyCode) {
    // The code is shown as it is, with no name added.
    return QStringLiteral("Show Locations For Company ") + companyCode + QStringLiteral(" Only");
}

QString LocationTypesCriteria() {
    return QStringLiteral("SortSequence > 0 ORDER BY SortSequence");
}
