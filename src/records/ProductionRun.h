#pragma once

#include "Record.h"

// A production (prizing) run as the office scheduled it.
class ProductionRun : public Record {
public:
    ProductionRun();

    RECORD_INT(ProductionRunId)
    RECORD_DATE(RunDate)
    RECORD_INT(RunSequence)
    RECORD_INT(ShiftNumber)
    RECORD_TEXT(CustomerCode)
    RECORD_TEXT(RunGradeCode)
    RECORD_TEXT(PackGradeCode)
    RECORD_TEXT(PrizingStatus)
    RECORD_INT(CompanyId)
    RECORD_INT(RowVersion)
    RECORD_TEXT(ChangedBy)
    RECORD_DATETIME(ChangedTime)
};
