#pragma once

#include <QString>

// The case barcode printed on every case label and read back by the scan check.
//
// Three formats (docs/barcode.md has the full layout):
//   1  fixed, 30 characters: company(13, left-aligned) grade(3) year(2) case(6) net(6)
//   2  fixed, 43 characters: format 1, then lot/PO(10, left-aligned), alternate grade(3)
//   3  variable: company|grade|year|case|net|lot[|alternate grade], longer codes allowed
//
// Every function here accepts any text at all (empty, blanks only, far too long, not
// UTF-8) and then returns an empty text or 0; none of them throws. Leading and trailing
// whitespace of the scanned text is ignored, as the length check of the scan does.
namespace CaseBarcode {

constexpr int Format1 = 1;
constexpr int Format2 = 2;
constexpr int Format3 = 3;

// Widths of the fixed formats' text fields.
constexpr int CompanyCodeWidth = 13;
constexpr int GradeCodeWidth = 3;
constexpr int LotPoWidth = 10;
// Longest text fields of format 3 (a prized grade code may have up to 15 characters).
constexpr int Format3GradeCodeMax = 15;
constexpr int Format3LotPoMax = 20;
constexpr int MaxCaseNumber = 999999;
constexpr int MaxNetHundredths = 999999;

// Everything a barcode says. Fields that cannot be read are empty / 0.
struct Fields {
    int format = 0;
    bool valid = false;
    QString companyCode;
    QString gradeCode;
    int growingYear = 0;
    int caseNumber = 0;
    double netWeight = 0.0;
    QString lotPo;
    QString altGradeCode;
};

// Reads every field at once (the functions below each read one of them).
Fields Decode(const QString& scanned);

// The format the text is read as: 3 when it holds a "|", otherwise the fixed format
// whose length is nearer to the text's trimmed length (1 up to 36 characters, else 2).
int DecodeFormat(const QString& scanned);
// Expected length of a barcode of the format; 0 for format 3 (not checked) and unknown ones.
int FormatLength(int format);
bool DecodeValid(const QString& scanned);
QString CompanyCode(const QString& scanned);
QString GradeCode(const QString& scanned);
int GrowingYear(const QString& scanned);
int CaseNumber(const QString& scanned);
double NetWeight(const QString& scanned);
QString LotPo(const QString& scanned);
// The buyer's own grade code, shown instead of the grade code when the latter equals
// the lot/PO text (formats 2 and 3); the grade code itself where the barcode has none.
QString AltGradeCode(const QString& scanned);

// Why a grade's prized codes cannot stand on a case barcode that reads back as the same
// codes: a company code over 13 characters, a grade code over 15, a "|", a control
// character (a TAB), a character outside printable ASCII, a blank at either end. Empty
// when both can; an empty code is not judged here (a grade not set up for labels yet).
QString UnprintableCodes(const QString& prizedCompanyCode, const QString& prizedGradeCode);

// Encoders for the label side and tests. They return an empty text when a field does
// not fit its format (too long, out of range, a character a barcode cannot carry), so
// a label never carries a barcode that reads back differently.
QString EncodeFormat1(const QString& companyCode, const QString& gradeCode, int growingYear,
                      int caseNumber, double netWeight);
QString EncodeFormat2(const QString& companyCode, const QString& gradeCode, int growingYear,
                      int caseNumber, double netWeight, const QString& lotPo,
                      const QString& altGradeCode);
QString EncodeFormat3(const QString& companyCode, const QString& gradeCode, int growingYear,
                      int caseNumber, double netWeight, const QString& lotPo,
                      const QString& altGradeCode = {});

}  // namespace CaseBarcode
