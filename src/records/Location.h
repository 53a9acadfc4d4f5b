#pragma once

#include "Record.h"

// A location with its type description and owning company's name. PlaceText1-3 are the address,
// city and province/state.
class Location : public Record {
public:
    Location();

    RECORD_INT(LocationId)
    RECORD_TEXT(LocationCode)
    RECORD_TEXT(LocationName)
    RECORD_INT(LocationTypeId)
    RECORD_TEXT(LocationTypeDescription)
    RECORD_INT(CompanyId)
    RECORD_TEXT(CompanyName)
    RECORD_TEXT(PlaceText1)
    RECORD_TEXT(PlaceText2)
    RECORD_TEXT(PlaceText3)
    RECORD_TEXT(City)
    RECORD_TEXT(ProvinceState)
    RECORD_TEXT(PostalCodezip)
    RECORD_TEXT(DeletedFlag)
};
