#pragma once

#include "Record.h"

// One run of the run board's list (read-only).
class RunListEntry : public Record {
public:
    RunListEntry();

    RECORD_INT(ProductionRunId)
    RECORD_TEXT(CustomerCode)
    RECORD_TEXT(RunGradeCode)
    RECORD_TEXT(PackGradeCode)
    RECORD_DATE(RunDate)
    RECORD_INT(RunSequence)
    RECORD_INT(ShiftNumber)
    RECORD_TEXT(PrizingStatus)
};
