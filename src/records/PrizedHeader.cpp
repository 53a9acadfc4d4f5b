/*
 * Wraps the prizedheader table and passes barcode decoding through to CaseBarcode. Of the
 * decoders, only DecodeFormat keeps state: the format that FormatLength later reports the length
 * of. The numeric decoders accept only part 0; any other part returns 0 without decoding.
 */
#include "PrizedHeader.h"

#include "CaseBarcode.h"

PrizedHeader::PrizedHeader() : Record(RecordSource::Table(QStringLiteral("prizedheader"))) {}

// Drops the loaded rows, any pending change and the validation message, through Record::Clear.
void PrizedHeader::ClearRecord() {
    Clear();
}

int PrizedHeader::DecodeFormat(const QString& scanned) {
    m_format = CaseBarcode::DecodeFormat(scanned);
    return m_format;
}

int PrizedHeader::FormatLength() const {
    return CaseBarcode::FormatLength(m_format);
}

bool PrizedHeader::DecodeValid(const QString& scanned, int& unused) const {
    // The out value is set to 0 before the check, whatever the result.
    unused = 0;
    return CaseBarcode::DecodeValid(scanned);
}

QString PrizedHeader::DecodeCompanyCode(const QString& scanned) const {
    return CaseBarcode::CompanyCode(scanned);
}

QString PrizedHeader::DecodeGradeCode(const QString& scanned) const {
    return CaseBarcode::GradeCode(scanned);
}

int PrizedHeader::DecodeGrowingYear(const QString& scanned, int part) const {
    return part == 0 ? CaseBarcode::GrowingYear(scanned) : 0;
}

int PrizedHeader::DecodeCaseNumber(const QString& scanned, int part) const {
    return part == 0 ? CaseBarcode::CaseNumber(scanned) : 0;
}

double PrizedHeader::DecodeNetWeight(const QString& scanned, int part) const {
    return part == 0 ? CaseBarcode::NetWeight(scanned) : 0.0;
}

QString PrizedHeader::DecodeLotPo(const QString& scanned) const {
    return CaseBarcode::LotPo(scanned);
}

QString PrizedHeader::DecodeAltGradeCode(const QString& scanned) const {
    return CaseBarcode::AltGradeCode(scanned);
}
