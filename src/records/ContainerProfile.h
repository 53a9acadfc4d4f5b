#pragma once

#include "Record.h"

#include <QVector>

// A case (container) profile: gross, tare and net weight in one unit of measure.
//
// Weights are hundredths. The case barcode carries the net weight in hundredths and the
// scan check looks the profile up by that number, so a profile holds exactly the value its
// two-decimal text denotes: Save stores each weight as that value (a weight that is a
// hundredth but for the last bits of a calculation, such as 250.1 - 10.03, is stored as
// 240.07), and refuses a weight with more than two decimals.
//
// Validate checks: a unit of measure that exists; gross above 0 and below 10000; tare 0
// or more; net above 0; no weight with more than two decimals; net equal to gross less
// tare (to the hundredth); no other profile (not deleted) with the same weights in the
// same unit; and every weight given as text through SetValue a number. The problems are
// joined by the separator given.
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

    // Whether a weight is a whole number of hundredths (up to the last bits of a
    // calculation), and the weight as that number of hundredths.
    static bool InHundredths(double weight);
    static double ToHundredths(double weight);

    // Saves the profile with its weights as exact hundredths. A weight with more than two
    // decimals is refused (RecordError) and nothing is saved.
    void Save();

    // Makes this (saved) profile the grade's default case profile: assigns it to the
    // grade when it is not yet, marks it "Y" and every other assignment of the grade "N",
    // in one transaction.
    void ApplyToGrade(int gradeId);

    // Gives every case of the grade in inventory (ContainerStatus "IN") this (saved)
    // profile and its gross, tare and net weight; a case whose AdjustedNetWeight equalled
    // its NetWeight gets the new net weight there too, any other keeps its adjusted
    // weight. When a case was changed the profile becomes the grade's default
    // (ApplyToGrade). One statement for the cases and one transaction for all of it: every
    // case changes, or none. Returns how many cases changed.
    int UpdateInventoryCases(int gradeId);

protected:
    void CheckFields(QStringList& problems) const override;

private:
    // A problem for each weight with more than two decimals.
    void CheckHundredths(QStringList& problems) const;
    // ApplyToGrade's statements, inside the caller's transaction.
    void MakeDefaultOf(int gradeId);

    bool m_editing = false;
    int m_shownState = 0;
    QVector<QVariant> m_before;
};
