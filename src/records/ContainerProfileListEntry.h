#pragma once

#include "Record.h"

// One case profile that is not deleted, with its unit code (read-only).
class ContainerProfileListEntry : public Record {
public:
    ContainerProfileListEntry();

    RECORD_INT(ContainerProfileId)
    RECORD_DOUBLE(GrossWeight)
    RECORD_DOUBLE(TareWeight)
    RECORD_DOUBLE(NetWeight)
    RECORD_INT(WeightUomId)
    RECORD_TEXT(UomCode)
    RECORD_TEXT(DeletedFlag)
};
