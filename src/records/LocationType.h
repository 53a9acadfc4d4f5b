#pragma once

#include "Record.h"

// A kind of location (type 1: growing locations).
class LocationType : public Record {
public:
    LocationType();

    RECORD_INT(LocationTypeId)
    RECORD_TEXT(Description)
    RECORD_INT(SortSequence)
};
