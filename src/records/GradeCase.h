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

    // Makes the current assignment its grade's one default: "Y" for it and "N" for every
    // other assignment of the grade, in one statement. The record reads the assignment
    // again afterwards.
    void MakeDefault();

    // Deletes the current assignment. When the grade keeps assignments but none of them is
    // its default any more (the removed one was), its oldest remaining assignment becomes
    // the default; a grade with assignments always has one default. One transaction.
    void Remove();
};
