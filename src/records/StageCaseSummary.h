#pragma once

#include "Record.h"

// The cases of a grade stage: first and last case number (0 when none) and count (read-only).
class StageCaseSummary : public Record {
public:
    StageCaseSummary();

    RECORD_INT(PrizedHeaderStageId)
    RECORD_INT(FirstRunCase)
    RECORD_INT(LastRunCase)
    RECORD_INT(CaseCount)
};
