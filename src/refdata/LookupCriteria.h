#pragma once

#include <QString>

#include <optional>

// What the three lookups (frmGradeLookup, frmCompanyLookup, frmLocationLookup) need
// without a widget: the criteria texts they search with, the row texts of their lists and
// the captions they show. Every typed text reaches a criteria text through SqlText.
//
// A "begins with" or "contains" condition is an SQL LIKE pattern around the typed text, so
// "%" (any run of characters) and "_" (any one character) typed by the operator stay
// wildcards, as they always were on these screens. A typed text holding a NUL character
// (pasted in) matches nothing: its condition is "1 = 0", since no record can hold one.

// --- Grade lookup ----------------------------------------------------------------------

// The grade lookup's criteria controls as Find reads them (texts already trimmed).
struct GradeSearch {
    QString gradeCode;             // codes that begin with it
    int gradeTypeId = 0;           // 0: every type
    QString description;           // descriptions that contain it
    int companyId = 0;             // 0: every company
    std::optional<int> typedYear;  // a year typed in "Growing Year:"
    bool thisYearOnly = true;      // "This Year Only" (cleared by a typed year)
    int currentYear = 0;           // the season's year
    int locationId = 0;            // 0: every growing location
    bool allGrades = true;         // unchecked: active grades only
};

// "GradeId > 0 " followed by " AND " + each condition the search asks for, in the order
// grade code, grade type, description, company, typed year, current year, growing
// location, active, then " ORDER BY GradeCode". A typed year is meant to have cleared
// thisYearOnly already (Find does that); given both, both are written.
QString GradeLookupCriteria(const GradeSearch& search);

// The number in a growing year box's trimmed text: only ASCII digits (at most 9, so the
// number fits), nothing else: no blank, sign, point or other script's digits. nullopt for
// any other text, the empty one included.
std::optional<int> GrowingYearNumber(const QString& trimmedText);

// One row of the grade list: company, year, grade, type, description, location, active.
QString GradeRowText(const QString& companyCode, int growingYear, const QString& gradeCode,
                     const QString& gradeTypeCode, const QString& description,
                     const QString& locationCode, const QString& activeFlag);
// "<n> Grade(s) Found".
QString GradeFoundCaption(int count);
// One entry of the grade type list: the code, one blank, the description.
QString GradeTypeItemText(const QString& gradeTypeCode, const QString& description);

// The grade types the list offers, in their order; the one row of the production settings.
QString GradeTypesCriteria();
QString ProductionSettingsCriteria();

// The company criterion as "For Company:" shows it: the code, then one blank and the name
// when there is a name; empty for no company.
QString CompanyDisplayText(const QString& companyCode, const QString& companyName);
// A company that is not deleted, by its code or by its key.
QString CompanyByCodeCriteria(const QString& companyCode);
QString CompanyByIdCriteria(int companyId);
// Any company by its key, deleted or not.
QString CompanyKeyCriteria(int companyId);
// A growing location (location type 1) by its code; any location by its key.
QString GrowingLocationByCodeCriteria(const QString& locationCode);
QString LocationByIdCriteria(int locationId);

// --- Company lookup --------------------------------------------------------------------

struct CompanySearch {
    QString code;  // codes that begin with it (trimmed)
    QString name;  // names that begin with it (trimmed)
    bool corporation = true;
    bool customer = true;
    bool supplier = true;
};

// "DeletedFlag = 'N' AND CompanyId > 0", the code and name conditions, the checked kinds
// joined by OR between parentheses (no kind condition when none is checked), then
// " ORDER BY CompanyCode".
QString CompanyLookupCriteria(const CompanySearch& search);
// One row of the company list: code, name, the three kind flags.
QString CompanyRowText(const QString& code, const QString& name, const QString& corporateFlag,
                       const QString& customerFlag, const QString& supplierFlag);

// --- Location lookup -------------------------------------------------------------------

struct LocationSearch {
    QString code;  // each text: values that begin with it (trimmed)
    int companyId = 0;
    bool companyOnly = false;  // restrict to companyId (when it is not 0)
    int locationTypeId = 0;    // 0: every type
    QString city;
    QString provinceState;
    QString postalCode;
};

// "DeletedFlag = 'N' AND LocationId > 0", then the code, company, type, city,
// province/state and postal code conditions, then " ORDER BY LocationCode".
QString LocationLookupCriteria(const LocationSearch& search);
// The Location column: the three place texts joined by single blanks, each join trimmed.
QString LocationPlaceText(const QString& placeText1, const QString& placeText2,
                          const QString& placeText3);
// One row of the location list: code, type, location, company name.
QString LocationRowText(const QString& code, const QString& typeDescription,
                        const QString& placeText, const QString& companyName);
// "Show Locations For Company <code> Only".
QString ShowCompanyOnlyCaption(const QString& companyCode);
QString LocationTypesCriteria();
