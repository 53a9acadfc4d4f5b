#pragma once

#include "Record.h"

// The prizing state of a grade in a run: PrizingStatus 1 currently prizing, 2 just finished
// (read-only).
class PrizingGradeStatus : public Record {
public:
    PrizingGradeStatus();

    RECORD_INT(PrizedHeaderId)
    RECORD_INT(ProductionRunId)
    RECORD_INT(GradeId)
    RECORD_TEXT(PrizedGradeCode)
    RECORD_TEXT(PrizedCompanyCode)
    RECORD_INT(GrowingYear)
    RECORD_INT(PrizingStatus)
};
