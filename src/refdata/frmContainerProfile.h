#pragma once

#include <QDialog>

#include <memory>

class ContainerProfile;
class QLineEdit;
class UomConversion;

namespace Ui {
class frmContainerProfile;
}

// The container (case) profile editor: gross, tare and net weight in one unit of measure,
// and the profile's equivalent profile in another unit (a stored link, no conversion of
// weights). Opened modally with the profile's id in Id2 of entry 0 (0: a new profile).
// Answers in entry 0: Result 1 and the saved profile's id after OK, Result 2 after
// Cancel; closed another way it stores nothing.
//
// The weight boxes keep the profile record in step as they are typed in. Leaving gross or
// tare derives net (gross - tare); leaving net derives gross (net + tare); tare is never
// derived. A profile that is another profile's equivalent keeps its unit and equivalent;
// one that names an equivalent keeps its unit.
class frmContainerProfile : public QDialog {
    Q_OBJECT
public:
    explicit frmContainerProfile(QWidget* parent = nullptr);
    ~frmContainerProfile() override;

    // Fills the unit list (units with a sort sequence above 0); selects nothing.
    void PopulateUoms();
    // Shows the profile record in the boxes and lists.
    void ToFormFromObject();
    // The editor's state exchange with the profile record, after every change to it.
    void UpdateControls();
    // Net from gross and tare, and gross from net and tare, into their boxes.
    void RecalculateNetWeight();
    void RecalculateGrossWeight();
    // Fills the equivalent list for the chosen unit: "None Specified", then every other
    // profile in another unit.
    void PopulateAlternate();
    // A refresh notification: 1 (the units of measure changed) fills the unit list anew and
    // selects the profile's unit again; other values do nothing.
    void DynamicUpdate(int lUpdateType);

private:
    void Form_Load();
    void WeightChanged(QLineEdit* box, const QString& column);
    void WeightLeft(QLineEdit* box);
    void UnitChanged();
    void cmdOk_Click();
    void cmdCancel_Click();

    std::unique_ptr<Ui::frmContainerProfile> ui;
    std::unique_ptr<ContainerProfile> m_profile;
    std::unique_ptr<UomConversion> m_conversion;
};
