#pragma once

#include "Record.h"

// One grade as the grade lookup lists it, with its type, company and location codes (read-only).
class GradeListEntry : public Record {
public:
    GradeListEntry();

    RECORD_INT(GradeId)
    RECORD_TEXT(GradeCode)
    RECORD_INT(GradeTypeId)
    RECORD_TEXT(GradeTypeCode)
    RECORD_TEXT(Description)
    RECORD_INT(CompanyId)
    RECORD_TEXT(CompanyCode)
    RECORD_INT(GrowingYear)
    RECORD_INT(LocationId)
    RECORD_TEXT(LocationCode)
    RECORD_TEXT(GradeActiveFlag)
    RECORD_TEXT(DeletedFlag)
    RECORD_TEXT(PrizedCompanyCode)
    RECORD_TEXT(PrizedGradeCode)
};
