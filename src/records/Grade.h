#pragma once

#include "Record.h"

// A grade of one growing year: its codes, label data and case numbering.
//
// Case numbering rules (docs/records.md):
// - EndCaseFor(start, n) = start + n - 1, the last case CreateCases makes for them.
// - LastPrizedCase(includeRunsInProgress): the highest case number of the grade's cases;
//   without runs in progress, cases of stages whose run is "PR" (prizing now) are left out.
// - StartCaseDefault: the case after the last prized one (runs in progress counted), but
//   not below FirstCaseNo; 0 when no six-digit case number is left.
// - FindStationRetag / LastRetag / SetLastRetag: the grade's retag number per station.
class Grade : public Record {
public:
    Grade();

    RECORD_INT(GradeId)
    RECORD_TEXT(GradeCode)
    RECORD_TEXT(GradeDescription)
    RECORD_INT(GradeTypeId)
    RECORD_INT(CompanyId)
    RECORD_INT(LocationId)
    RECORD_INT(GrowingYear)
    RECORD_TEXT(PrizedCompanyCode)
    RECORD_TEXT(PrizedGradeCode)
    RECORD_TEXT(AltGradeCode)
    RECORD_TEXT(LabelFormatFile)
    RECORD_INT(FirstCaseNo)
    RECORD_TEXT(JtiBatchNo)
    RECORD_TEXT(ActiveFlag)
    RECORD_TEXT(DeletedFlag)

    // Stored as "Y"/"N"; true exactly for "Y".
    bool SampleSuppressed() const;
    void SetSampleSuppressed(bool suppressed);

    int EndCaseFor(int startCase, int howMany) const;
    int LastPrizedCase(bool includeRunsInProgress) const;
    int StartCaseDefault() const;

    // Looks up the current grade's retag record of the station; true when there is one.
    bool FindStationRetag(int stationId);
    // The last retag number found by FindStationRetag (0 when none).
    int LastRetag() const;
    // Stores the retag number for the station of the last FindStationRetag (creating the
    // station's retag record when it has none). 0 to 999999.
    void SetLastRetag(int lastRetag);

    // A sub-query for "ContainerProfileId not in (...)": the profiles assigned to the
    // current grade. Valid, and excluding nothing, for a grade without assignments.
    QString AssignedProfileIdList() const;

    // Refuses (RecordError, nothing written) prized codes that no case barcode can carry
    // (CaseBarcode::UnprintableCodes) when they are entered or changed for a grade that
    // prints case labels: its grade type's category is CASE, or it has no known type.
    void Save();

protected:
    QString ResolveColumn(const QString& column) const override;
    void CheckFields(QStringList& problems) const override;

private:
    bool PrintsCaseLabels() const;

    int m_retagStationId = -1;
    int m_lastRetag = 0;
};
