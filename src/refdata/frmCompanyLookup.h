#pragma once

#include "LookupScreen.h"

#include <memory>

namespace Ui {
class frmCompanyLookup;
}

// The company lookup: the operator finds a company by the beginning of its code or name
// and its kinds (corporation, customer, supplier) and picks it from the list.
//
// Opened modally; takes no parameters. Answer in entry 0: on OK, Result 1 and ResultId the
// CompanyId of the selected row (-1 when no row is selected); otherwise Result 2. Picking
// and answering are the lookups' shared flow (LookupScreen).
class frmCompanyLookup : public LookupScreen {
    Q_OBJECT
public:
    explicit frmCompanyLookup(QWidget* parent = nullptr);
    ~frmCompanyLookup() override;

    void cmdFind_Click();

private:
    void Form_Load();
    void ConnectHandlers();

    std::unique_ptr<Ui::frmCompanyLookup> ui;
};
