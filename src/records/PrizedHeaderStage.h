#pragma once

#include "Record.h"

// One grade stage of a run: the grade, its case profile and label copies, with the
// grade's codes, the profile's weights and the run's status read alongside. The stored
// columns (ids, Copies, IncludeFlag, ShownGradeCode) can be saved.
class PrizedHeaderStage : public Record {
public:
    PrizedHeaderStage();

    RECORD_INT(PrizedHeaderStageId)
    RECORD_INT(PrizedHeaderId)
    RECORD_INT(ProductionRunId)
    RECORD_INT(GradeId)
    RECORD_INT(ContainerProfileId)
    RECORD_INT(Copies)
    RECORD_TEXT(IncludeFlag)
    RECORD_TEXT(ShownGradeCode)
    RECORD_TEXT(GradeCode)
    RECORD_INT(GradeTypeId)
    RECORD_TEXT(GradeTypeCode)
    RECORD_TEXT(GradeDescription)
    RECORD_TEXT(CompanyCode)
    RECORD_INT(CropYear)
    RECORD_DOUBLE(GrossWeight)
    RECORD_DOUBLE(TareWeight)
    RECORD_DOUBLE(NetWeight)
    RECORD_TEXT(WeightUomCode)
    RECORD_TEXT(PrizingStatus)
    RECORD_INT(StageSequence)
};
