#pragma once

#include "Record.h"

// One case profile assigned to one grade; DefaultFlag "Y" marks the grade's default.
class GradeCase : public Record {
public:
    GradeCase();

    RECORD_INT(GradeCaseId)
    RECORD_INT(GradeId)
    RECORD_INT(ContainerProfileId)
    RECORD_TEXT(DefaultFlag)

    // False when the profile is in use with the grade: a case of the grade that is not
    // deleted carries it, or a grade stage of the grade packs in it. False as well when
    // no assignment is current.
    bool CanDelete() const;
};
