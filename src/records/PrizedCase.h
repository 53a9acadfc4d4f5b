#pragma once

#include "Container.h"

#include <QDate>

// A case (container) record. Printed cases start with ContainerStatus "PR"; "IN" marks a
// case received into inventory.
//
// CreateCases and CreateStageCases create the cases of a range of case numbers with one
// set-based statement in one transaction: all of the range or none of it (on PostgreSQL a
// range that holds no case yet takes a plain INSERT, and the skipping one only when
// another station wrote into the range meanwhile). A case number
// the grade has already is kept as it is (never duplicated, no error), also when two
// stations create overlapping ranges at the same time. Case numbers run from 1 to 999999;
// a range that would leave them is refused (RecordError) and creates nothing. Both return
// how many cases were new.
class PrizedCase : public Container {
public:
    static constexpr int MaxCaseNumber = 999999;

    PrizedCase();

    // The weights come from containerProfileId; 0 or less: the grade's default profile,
    // or no profile (weights 0) when it has none.
    int CreateCases(int gradeId, int startCase, int howMany, int stationId, int containerProfileId,
                    int copies, const QDate& datePacked);
    // The same for a grade stage of a run: grade and copies from the stage, the date
    // packed is the run's date (today when the run has none); containerProfileId 0 or
    // less takes the stage's profile, then the grade's default.
    int CreateStageCases(int stageId, int stationId, int startCase, int howMany,
                         int containerProfileId);

private:
    struct Range {
        int gradeId = 0;
        int stageId = 0;
        int startCase = 0;
        int howMany = 0;
        int stationId = 0;
        int profileId = 0;
        int copies = 0;
        QDate datePacked;
    };
    int CreateRange(Range range);
    bool AnyCaseIn(int gradeId, int firstCase, qint64 lastCase) const;
    // Runs insert under a savepoint; when it fails, skippingExisting instead.
    int InsertNewRange(const QString& insert, const QString& skippingExisting) const;
};
