/*
 * Lets the operator search companies by code, name and kind flags, and pick one through
 * LookupScreen's shared flow. The constructor builds the controls and hands the list and buttons
 * to ConnectChoice, with OK enabled by a row click and a plain cancelled answer. It then runs
 * Form_Load under the guard. cmdFind_Click rebuilds the list from the database and stores each
 * row's CompanyId as its item data, which Confirm answers as ResultId.
 */
#include "frmCompanyLookup.h"

#include "ui_frmCompanyLookup.h"

#include "Company.h"
#include "EventGuard.h"
#include "FocusHandlers.h"
#include "FormServices.h"
#include "LookupCriteria.h"
#include "MessageBox.h"

frmCompanyLookup::frmCompanyLookup(QWidget* parent)
    : LookupScreen(parent), ui(std::make_unique<Ui::frmCompanyLookup>()) {
    ui->setupUi(this);
    ui->fplCompanies->SetColumns(
        {QStringLiteral("Code"), QStringLiteral("Company Name"), QStringLiteral("Corp."),
         QStringLiteral("Customer"), QStringLiteral("Supplier")},
        {18.6, 47.8, 9.2, 10.6, 9.8});
    InstallSelectAllOnFocus(ui->txtCode);
    InstallSelectAllOnFocus(ui->txtCompanyName);
    ConnectChoice({ui->fplCompanies, ui->cmdFind, ui->cmdOk, ui->cmdCancel,
                   OkRule::ARowClickedEnables, CancelAnswer::Cancelled});
    ConnectHandlers();
    Guarded(this, [this] { Form_Load(); });
}

frmCompanyLookup::~frmCompanyLookup() = default;

void frmCompanyLookup::ConnectHandlers() {
    // Focus on any criterion makes Find the default button, so Enter in a criterion searches
    // rather than confirms the old selection.
    for (QWidget* control :
         {static_cast<QWidget*>(ui->txtCode), static_cast<QWidget*>(ui->txtCompanyName),
          static_cast<QWidget*>(ui->chkCorporation), static_cast<QWidget*>(ui->chkCustomer),
          static_cast<QWidget*>(ui->chkSupplier)})
        OnFocusIn(this, control, [this] { ui->cmdFind->setDefault(true); });
    ConnectGuarded(ui->cmdFind, &QPushButton::clicked, this, &frmCompanyLookup::cmdFind_Click);
}

void frmCompanyLookup::Form_Load() {
    ScreenParms parms;
    // Entry 0 is read, but nothing in it is used.
    GetScreenParms(parms, 0);  // the lookup takes no parameters
    adjustSize();              // the size the layout gives, so the screen is centred as it shows
    CenterForm(this);
}

void frmCompanyLookup::cmdFind_Click() {
    CompanySearch search;
    search.code = TrimBlanks(ui->txtCode->text());
    search.name = TrimBlanks(ui->txtCompanyName->text());
    search.corporation = ui->chkCorporation->isChecked();
    search.customer = ui->chkCustomer->isChecked();
    search.supplier = ui->chkSupplier->isChecked();

    BusyScope busy;
    MultiColumnList& list = *ui->fplCompanies;
    list.ClearRows();
    Company companies;
    companies.LoadWhere(CompanyLookupCriteria(search));
    for (; !companies.EndOfSet(); companies.MoveNext()) {
        const int row = list.AddRow(CompanyRowText(
            companies.CompanyCode(), companies.CompanyName(), companies.CorporateFlag(),
            companies.CustomerFlag(), companies.SupplierFlag()));
        list.SetRowItemData(row, companies.CompanyId());
    }
    // The busy indication ends before a message box can show.
    busy.Release();

    if (list.RowCount() == 0) {
        ui->cmdOk->setEnabled(false);
        MessageBox::Show(QStringLiteral("No Companies Matching Criteria Were Found"),
                         MsgButtons::Ok, MsgIcon::Exclamation, QStringLiteral("Company Find"),
                         this);
    } else {
        // The first row is selected and the list is focused, so Enter or a double-click can pick
        // it at once.
        list.SelectRow(0);
        list.setFocus();
    }
    // OK follows whether the rebuilt list has a selected row, so an empty result leaves it
    // disabled.
    ui->cmdOk->setEnabled(list.SelectedCount() > 0);
}
