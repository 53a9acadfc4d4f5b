#pragma once

#include "LookupScreen.h"

#include <memory>
#include <optional>

class Company;
class GrowingLocation;

namespace Ui {
class frmGradeLookup;
}

// The grade lookup: the operator finds one grade by any combination of grade code prefix,
// grade type, words of the description, company, growing year, growing location and
// active only, and picks it from the list.
//
// Opened modally; entry 0 of the screen parameter table, all optional: Id1 a company to
// search within (the company box is then fixed), Text1 a grade code searched for at once,
// Text2 "DELETED" for the caption "Select A Grade To Copy From". Answer in entry 0: on OK,
// Result 1 and ResultId the GradeId of the selected row; otherwise a cleared record.
// Picking and answering are the lookups' shared flow (LookupScreen).
class frmGradeLookup : public LookupScreen {
    Q_OBJECT
public:
    explicit frmGradeLookup(QWidget* parent = nullptr);
    ~frmGradeLookup() override;

    // The season's growing year that "This Year Only" searches.
    int CurrentGrowingYear() const { return m_currentYear; }

    // Find: builds the criteria from the controls and fills the list.
    void cmdFind_Click();

protected:
    void showEvent(QShowEvent* event) override;

private:
    // The criteria text the controls ask for; nullopt (after telling the operator) when the
    // growing year is not a number.
    std::optional<QString> SearchCriteria();
    void Form_Load();
    void PopulateGradeTypes();
    void ConnectHandlers();
    void StartAutoSearch();

    void ResolveCompany();
    void ResolveLocation();
    void ShowCompany();
    void ShowLocation();
    void cmdCompanyLookup_Click();
    void cmdGrowingLocationLookup_Click();

    std::unique_ptr<Ui::frmGradeLookup> ui;
    std::unique_ptr<Company> m_company;
    std::unique_ptr<GrowingLocation> m_location;
    int m_fixedCompanyId = 0;  // Id1: the company the opener fixed (0: none)
    int m_currentYear = 0;
    bool m_autoSearch = false;
};
