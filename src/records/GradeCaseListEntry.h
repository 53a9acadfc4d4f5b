#pragma once

#include "Record.h"

// One case profile assigned to a grade, with the profile's weights and unit code; DeletedFlag is
// the profile's (read-only).
class GradeCaseListEntry : public Record {
public:
    GradeCaseListEntry();

    RECORD_INT(GradeCaseId)
    RECORD_INT(GradeId)
    RECORD_INT(ContainerProfileId)
    RECORD_TEXT(DefaultFlag)
    RECORD_DOUBLE(GrossWeight)
    RECORD_DOUBLE(TareWeight)
    RECORD_DOUBLE(NetWeight)
    RECORD_INT(WeightUomId)
    RECORD_TEXT(UomCode)
    RECORD_TEXT(DeletedFlag)
};
