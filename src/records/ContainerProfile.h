#pragma once

#include "Record.h"

#include <QVector>

// A case (container) profile: gross, tare and net weight in one unit of measure.
//
// Validate checks: a unit of measure that exists; gross above 0 and below 10000; tare 0
// or more; net above 0; net equal to gross less tare (to the hundredth); no other
// profile (not deleted) with the same weights in the same unit; and every weight given as
// text through SetValue a number. The problems are joined by the separator given.
class ContainerProfile : public Record {
public:
    // Flags of the edit state (GetEditState).
    static constexpr int Editing = 1;  // BeginEdit was called
    static constexpr int Changed = 2;  // a field changed since BeginEdit
    static constexpr int Valid = 4;    // the profile would pass Validate now

    ContainerProfile();

    RECORD_INT(ContainerProfileId)
    RECORD_DOUBLE(GrossWeight)
    RECORD_DOUBLE(TareWeight)
    RECORD_DOUBLE(NetWeight)
    RECORD_INT(WeightUomId)
    RECORD_TEXT(DeletedFlag)

    // Starts an edit of the current profile: remembers its values (CancelEdit brings
    // them back) and sets the Editing state.
    void BeginEdit();
    void CancelEdit();

    // The editor's state exchange: GetEditState puts the edit state flags into state;
    // PutEditState takes back the state the editor has shown, which ShownEditState keeps.
    void GetEditState(int& state);
    void PutEditState(int& state);
    int ShownEditState() const { return m_shownState; }

    // Makes this (saved) profile the grade's default case profile: assigns it to the
    // grade when it is not yet, marks it "Y" and every other assignment of the grade "N",
    // in one transaction.
    void ApplyToGrade(int gradeId);

protected:
    void CheckFields(QStringList& problems) const override;

private:
    bool m_editing = false;
    int m_shownState = 0;
    QVector<QVariant> m_before;
};
