#pragma once

#include "LookupScreen.h"

#include <memory>

namespace Ui {
class frmLocationLookup;
}

// The location lookup: the operator finds a location by its type and the beginning of its
// code, city, province or state and postal code, and picks it from the list.
//
// Opened modally; entry 0 of the screen parameter table: Id1 a CompanyId to restrict the
// search to (0: none), Id2 a LocationTypeId to fix (0: none; the grade lookup fixes its
// growing locations, type 1), Id3 1 to let the operator switch the company restriction off.
// Answer in entry 0: on OK, Result 1 and ResultId the LocationId of the selected row (-1
// when no row is selected); otherwise Result 2. Picking and answering are the lookups'
// shared flow (LookupScreen).
class frmLocationLookup : public LookupScreen {
    Q_OBJECT
public:
    explicit frmLocationLookup(QWidget* parent = nullptr);
    ~frmLocationLookup() override;

    void cmdFind_Click();

private:
    void Form_Load();
    void PopulateLocationTypes();

    std::unique_ptr<Ui::frmLocationLookup> ui;
    int m_companyId = 0;    // Id1: the company key (0: none)
    int m_fixedTypeId = 0;  // Id2: the fixed location type (0: none)
};
