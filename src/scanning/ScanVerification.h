#pragma once

#include <QString>

#include <memory>

class CaseScanLog;
class Company;
class Container;
class Grade;
class GradeCaseListEntry;
class PrizedHeader;
class PrizingGradeStatus;

// What the scan screen shows for one scan.
struct ScanVerdict {
    // An empty scan: the screen beeps and nothing else changes (no log record).
    bool ignored = false;

    QString scanned;     // the scanned text, as received
    QString company;     // "Cust.:"
    QString year;        // "Year:"
    QString grade;       // "Grade:"
    QString lotPo;       // "Lot/PO:"
    QString caseNumber;  // "Case:"
    QString net;         // "Net:"
    QString batchNo;     // "JTI Batch No.:"

    QString result;       // the answer line
    bool red = false;     // the answer line in red (255, 0, 0), else in black
    bool passed = false;  // "Scanned OK!"
};

// The check of one scanned case label against the database, without widgets: the
// barcode's fields (PrizedHeader's decoding, docs/barcode.md), then the grade, case
// profile, growing year, inventory and prizing checks in that order. The first check that
// fails gives the answer line; every scan that is not empty writes exactly one scan log
// record (CaseScanLog) with that line.
//
// The record sets live as long as the object (the scan screen keeps one for its
// lifetime). A failure of the record library is thrown (RecordError): that scan then has
// no verdict and no log record.
class ScanVerification {
public:
    // The sample barcode of the hidden test button: company RBH, grade 803, 2010, case
    // 12150, net 90.41.
    static const QString SampleBarcode;

    // stationId and userId go into every log record.
    ScanVerification(int stationId, int userId);
    ~ScanVerification();
    ScanVerification(const ScanVerification&) = delete;
    ScanVerification& operator=(const ScanVerification&) = delete;

    ScanVerdict Verify(const QString& sScan);

    // The barcode format of the last scan that was not empty (0 before the first).
    int BarcodeFormat() const { return m_barcodeFormat; }

    // Plain decimal, as the field boxes show a number: no thousands separator, no
    // trailing zeros (90.41, 90.4, 90).
    static QString PlainNumber(double value);

private:
    bool GradeFound() const;
    void LogScanResult(const QString& scanned, const QString& result);

    int m_stationId = 0;
    int m_userId = 0;
    int m_barcodeFormat = 0;

    std::unique_ptr<PrizedHeader> m_header;
    std::unique_ptr<GradeCaseListEntry> m_profiles;
    std::unique_ptr<Grade> m_grade;
    std::unique_ptr<Company> m_company;
    std::unique_ptr<Container> m_inventory;
    std::unique_ptr<PrizingGradeStatus> m_prizing;
    std::unique_ptr<CaseScanLog> m_log;
};
