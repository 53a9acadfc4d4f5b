#pragma once

#include "Record.h"

// A weight unit; units with SortSequence above 0 are offered for profiles.
class UnitOfMeasure : public Record {
public:
    UnitOfMeasure();

    RECORD_INT(UomId)
    RECORD_TEXT(UomCode)
    RECORD_TEXT(UomDescription)
    RECORD_INT(SortSequence)
};
