#pragma once

#include "Record.h"

// A location as the grade lookup's growing-location criterion uses it (growing
// locations have LocationTypeId 1).
class GrowingLocation : public Record {
public:
    GrowingLocation();

    RECORD_INT(LocationId)
    RECORD_TEXT(LocationCode)
    RECORD_TEXT(LocationName)
    RECORD_INT(LocationTypeId)
    RECORD_INT(CompanyId)
    RECORD_TEXT(City)
    RECORD_TEXT(ProvinceState)
    RECORD_TEXT(PostalCodezip)
    RECORD_TEXT(DeletedFlag)

    // LocationCode, followed by " (" + LocationName + ")" when the name is not empty.
    QString DisplayText() const;
};
