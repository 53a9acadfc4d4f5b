#pragma once

#include "Record.h"

// The run whose date and prizing status a screen shows (read-only).
class PrizingRun : public Record {
public:
    PrizingRun();

    RECORD_INT(ProductionRunId)
    RECORD_DATE(RunDate)
    RECORD_INT(RunSequence)
    RECORD_INT(ShiftNumber)
    RECORD_TEXT(RunGradeCode)
    RECORD_TEXT(PackGradeCode)
    RECORD_TEXT(CustomerCode)
    RECORD_TEXT(PrizingStatus)
};
