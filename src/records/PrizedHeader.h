#pragma once

#include "Record.h"

// The prizing header of a grade in a run (PrizingState 1 currently prizing, 2 just
// finished), and the decoding of a scanned case barcode (CaseBarcode, docs/barcode.md).
// Every Decode operation returns a value for any text (empty text or 0), never throws.
// The number argument of DecodeGrowingYear, DecodeCaseNumber and DecodeNetWeight selects
// nothing yet and must be 0; another value reads as 0 / empty.
class PrizedHeader : public Record {
public:
    PrizedHeader();

    RECORD_INT(PrizedHeaderId)
    RECORD_INT(ProductionRunId)
    RECORD_INT(GradeId)
    RECORD_INT(PrizingState)
    RECORD_INT(StationId)

    // Empties the record: every field reads 0 / empty (ProductionRunId 0).
    void ClearRecord();

    int DecodeFormat(const QString& scanned);
    // The length of a barcode of the format last found by DecodeFormat (0: not checked).
    int FormatLength() const;
    // unused is set to 0.
    bool DecodeValid(const QString& scanned, int& unused) const;
    QString DecodeCompanyCode(const QString& scanned) const;
    QString DecodeGradeCode(const QString& scanned) const;
    int DecodeGrowingYear(const QString& scanned, int part) const;
    int DecodeCaseNumber(const QString& scanned, int part) const;
    double DecodeNetWeight(const QString& scanned, int part) const;
    QString DecodeLotPo(const QString& scanned) const;
    QString DecodeAltGradeCode(const QString& scanned) const;

private:
    int m_format = 0;
};
