// The case barcode decoder over any scan: the bytes as the scanner port turns them into
// text, then every decoder function. A barcode that reads as valid is encoded again from
// its fields and must read back as the same fields; its text must also make a Code 128
// symbol (or a QR Code, the fallback of a field too narrow for it), as labels print it.
#include "FuzzSupport.h"

#include "CaseBarcode.h"
#include "Code128.h"
#include "ScanText.h"

namespace {

bool SameFields(const CaseBarcode::Fields& a, const CaseBarcode::Fields& b) {
    return a.format == b.format && a.valid == b.valid && a.companyCode == b.companyCode &&
           a.gradeCode == b.gradeCode && a.growingYear == b.growingYear &&
           a.caseNumber == b.caseNumber && a.netWeight == b.netWeight && a.lotPo == b.lotPo &&
           a.altGradeCode == b.altGradeCode;
}

QString EncodeAgain(const CaseBarcode::Fields& f) {
    using namespace CaseBarcode;
    switch (f.format) {
        case Format1:
            return EncodeFormat1(f.companyCode, f.gradeCode, f.growingYear, f.caseNumber,
                                 f.netWeight);
        case Format2:
            return EncodeFormat2(f.companyCode, f.gradeCode, f.growingYear, f.caseNumber,
                                 f.netWeight, f.lotPo, f.altGradeCode);
        default:
            return EncodeFormat3(f.companyCode, f.gradeCode, f.growingYear, f.caseNumber,
                                 f.netWeight, f.lotPo,
                                 f.altGradeCode == f.gradeCode ? QString() : f.altGradeCode);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString scanned = ScanTextFromBytes(Fuzz::Bytes(data, size));
    const CaseBarcode::Fields f = CaseBarcode::Decode(scanned);
    // The one-field readers agree with the whole decode.
    Fuzz::Check(CaseBarcode::DecodeValid(scanned) == f.valid, "DecodeValid", scanned);
    Fuzz::Check(CaseBarcode::CaseNumber(scanned) == f.caseNumber, "CaseNumber", scanned);
    Fuzz::Check(CaseBarcode::CompanyCode(scanned) == f.companyCode, "CompanyCode", scanned);
    Fuzz::Check(CaseBarcode::DecodeFormat(scanned) == f.format, "DecodeFormat", scanned);
    if (!f.valid) {
        return 0;
    }
    Fuzz::Check(f.caseNumber >= 1 && f.caseNumber <= CaseBarcode::MaxCaseNumber,
                "a valid barcode's case number is in range", scanned);
    const QString again = EncodeAgain(f);
    Fuzz::Check(!again.isEmpty(), "a valid barcode's fields encode again", scanned);
    Fuzz::Check(SameFields(CaseBarcode::Decode(again), f),
                "a valid barcode encoded again reads the same", scanned + u'\n' + again);
    // A long format 3 text is printed as a QR Code where Code 128 cannot carry it
    // (fallback=qrcode, docs/label-format.md).
    QString error;
    QString qrError;
    Fuzz::Check(EncodeCode128(again, error).has_value() || EncodeQrCode(again, qrError).has_value(),
                "a valid barcode makes a Code 128 symbol or a QR Code",
                again + u'\n' + error + u'\n' + qrError);
    return 0;
}
