#include "ScanVerification.h"

#include "CaseScanLog.h"
#include "Company.h"
#include "Container.h"
#include "Criteria.h"
#include "Grade.h"
#include "GradeCaseListEntry.h"
#include "PrizedHeader.h"
#include "PrizingGradeStatus.h"
#include "ScanText.h"
#include "Text.h"

#include <QDateTime>

namespace {

// The one format whose length is not checked (its fields are separated, not placed).
constexpr int VariableLengthFormat = 3;

const QString NotAvailable = QStringLiteral("<N/A>");

}  // namespace

const QString ScanVerification::SampleBarcode = QStringLiteral("RBH          80310012150009041");

ScanVerification::ScanVerification(int stationId, int userId)
    : m_stationId(stationId),
      m_userId(userId),
      m_header(std::make_unique<PrizedHeader>()),
      m_profiles(std::make_unique<GradeCaseListEntry>()),
      m_grade(std::make_unique<Grade>()),
      m_company(std::make_unique<Company>()),
      m_inventory(std::make_unique<Container>()),
      m_prizing(std::make_unique<PrizingGradeStatus>()),
      m_log(std::make_unique<CaseScanLog>()) {}

ScanVerification::~ScanVerification() = default;

QString ScanVerification::PlainNumber(double value) {
    QString text = QString::number(value, 'f', 6);
    while (text.endsWith(u'0'))
        text.chop(1);
    if (text.endsWith(u'.'))
        text.chop(1);
    return text == QStringLiteral("-0") ? QStringLiteral("0") : text;
}

bool ScanVerification::GradeFound() const {
    return m_grade->RecordCount() != 0 && !m_grade->EndOfSet();
}

ScanVerdict ScanVerification::Verify(const QString& sScan) {
    ScanVerdict v;
    if (sScan.isEmpty()) {
        v.ignored = true;
        return v;
    }
    // The text as received, with any control character made visible (ScanText.h); the
    // checks and the log read the same text the screen shows.
    const QString scan = VisibleControls(sScan);
    v.scanned = scan;
    // Each scan starts without a grade: a scan that stops before the grade lookup logs
    // grade and company 0, never the keys of the scan before it.
    m_grade->Clear();

    PrizedHeader& header = *m_header;
    m_barcodeFormat = header.DecodeFormat(scan);

    // The length rule: the text without its outer blanks has its format's length.
    if (m_barcodeFormat != VariableLengthFormat &&
        TrimBlanks(scan).size() != header.FormatLength()) {
        v.result = QStringLiteral("See Scanned Barcode Contents Above");
        LogScanResult(scan, v.result);
        return v;
    }
    int unused = 0;
    if (!header.DecodeValid(scan, unused)) {
        v.result = QStringLiteral("Please Scan Again!");
        LogScanResult(scan, v.result);
        return v;
    }

    bool passed = true;
    auto fail = [&](const QString& result) {
        v.result = result;
        LogScanResult(scan, result);
        passed = false;
    };
    v.red = true;

    const QString companyCode = header.DecodeCompanyCode(scan);
    const QString gradeCode = header.DecodeGradeCode(scan);
    const int growingYear = header.DecodeGrowingYear(scan, 0);

    // Several grade records can carry the same codes and year (a grade entered twice):
    // the oldest one answers, on both engines alike.
    m_grade->LoadWhere(QStringLiteral("DeletedFlag = 'N' AND PrizedCompanyCode = ") +
                       SqlText(companyCode) + QStringLiteral(" AND PrizedGradeCode = ") +
                       SqlText(gradeCode) + QStringLiteral(" AND GrowingYear = ") +
                       QString::number(growingYear) + QStringLiteral(" ORDER BY GradeId"));
    const bool found = GradeFound();
    if (!found) {
        v.company = companyCode;
        fail(QStringLiteral("Can't Find The Scanned Grade In The System!"));
    } else {
        m_company->LoadWhere(QStringLiteral("CompanyId = ") +
                             QString::number(m_grade->CompanyId()));
        v.company = m_company->CompanyCode() + QStringLiteral(" - ") + m_company->CompanyName();
    }

    v.year = QString::number(growingYear);
    v.grade = gradeCode;
    v.caseNumber = QString::number(header.DecodeCaseNumber(scan, 0));
    v.net = PlainNumber(header.DecodeNetWeight(scan, 0));
    v.lotPo = header.DecodeLotPo(scan);
    if (v.grade == v.lotPo)
        v.grade = header.DecodeAltGradeCode(scan);

    const QString batchNo = m_grade->JtiBatchNo();
    v.batchNo = batchNo.isEmpty() ? NotAvailable : batchNo;

    // Without a grade nothing further can be checked: the grade's answer stands.
    if (found) {
        const QString gradeId = QString::number(m_grade->GradeId());
        m_profiles->LoadWhere(QStringLiteral("GradeId = ") + gradeId +
                              QStringLiteral(" AND NetWeight = ") + v.net);
        if (m_profiles->RecordCount() == 0 || m_profiles->EndOfSet())
            fail(QStringLiteral("No Case Profile For This Grade/Net Wt!"));

        if (passed && m_grade->GrowingYear() != v.year.toInt()) {
            fail(QStringLiteral("Growing Year Mismatch - Found ") +
                 QString::number(m_grade->GrowingYear()));
        }

        if (passed) {
            m_inventory->LoadWhere(
                QStringLiteral("DeletedFlag = 'N' AND ContainerNumber = ") + v.caseNumber +
                QStringLiteral(" AND ContainerStatus = 'IN'  AND GradeId = ") + gradeId);
            if (m_inventory->RecordCount() > 0)
                fail(QStringLiteral("This Case Is Already In Inventory!"));
        }

        // Whether this very grade is in a run being prized now (1) or just finished (2).
        if (passed) {
            m_prizing->LoadWhere(QStringLiteral("GradeId = ") + gradeId +
                                     QStringLiteral(" AND PrizingStatus In (2, 1)"),
                                 1, 0, 0);
            if (m_prizing->RecordCount() > 0)
                fail(QStringLiteral(
                    "Scanned OK -- Grade Currently Prizing Or Just Finished Prizing!"));
        }
    }

    if (passed) {
        v.red = false;
        v.passed = true;
        v.result = QStringLiteral("Scanned OK!");
        LogScanResult(scan, v.result);
    }
    return v;
}

void ScanVerification::LogScanResult(const QString& scanned, const QString& result) {
    CaseScanLog& log = *m_log;
    const bool found = GradeFound();
    log.Clear();
    log.AddNew();
    log.SetStationId(m_stationId);
    log.SetUserId(m_userId);
    log.SetScanTime(QDateTime::currentDateTime());
    log.SetScannedText(scanned);
    log.SetResultText(result);
    log.SetGradeId(found ? m_grade->GradeId() : 0);
    log.SetCompanyId(found ? m_grade->CompanyId() : 0);
    log.SetScannedCompanyCode(m_header->DecodeCompanyCode(scanned));
    log.SetScannedGradeCode(m_header->DecodeGradeCode(scanned));
    log.Save();
}
