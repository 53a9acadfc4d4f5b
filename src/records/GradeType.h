#pragma once

#include "Record.h"

// A grade type ("STRIP", stem and by-product types, ...); Category "STEM" or "BYPRODUCT" marks the
// grades of the stem label list.
class GradeType : public Record {
public:
    GradeType();

    RECORD_INT(GradeTypeId)
    RECORD_TEXT(GradeTypeCode)
    RECORD_TEXT(GradeTypeDescription)
    RECORD_TEXT(Category)
    RECORD_INT(SortSequence)
};
