/*
 * Runs the location lookup screen. The constructor lays out the result list and wires the shared
 * pick-and-answer flow, then runs Form_Load. Form_Load reads entry 0 of the screen parameters,
 * fills the location type list and applies any company restriction or fixed type. cmdFind_Click
 * reads the boxes, builds one LocationSearch and refills the list. Each row keeps its LocationId
 * as item data, which the shared flow answers with.
 */
#include "frmLocationLookup.h"

#include "ui_frmLocationLookup.h"

#include "Company.h"
#include "EventGuard.h"
#include "FormServices.h"
#include "Location.h"
#include "LocationType.h"
#include "LookupCriteria.h"
#include "MessageBox.h"

frmLocationLookup::frmLocationLookup(QWidget* parent)
    : LookupScreen(parent), ui(std::make_unique<Ui::frmLocationLookup>()) {
    ui->setupUi(this);
    // One width per heading, in the same order as the four headings.
    ui->fplLocations->SetColumns({QStringLiteral("Code"), QStringLiteral("Type"),
                                  QStringLiteral("Location"), QStringLiteral("Company Name")},
                                 {20.8, 14.4, 30.67, 38});
    for (QLineEdit* box :
         {ui->txtLocationCode, ui->txtCity, ui->txtProvinceState, ui->txtPostalCodeZip})
        InstallSelectAllOnFocus(box);
    // OK starts usable only after a row is clicked; Cancel answers Cancelled.
    ConnectChoice({ui->fplLocations, ui->cmdFind, ui->cmdOk, ui->cmdCancel,
                   OkRule::ARowClickedEnables, CancelAnswer::Cancelled});
    ConnectGuarded(ui->cmdFind, &QPushButton::clicked, this, &frmLocationLookup::cmdFind_Click);
    // Form_Load runs here under the event guard, so the parameters are applied before the screen
    // is shown.
    Guarded(this, [this] { Form_Load(); });
}

frmLocationLookup::~frmLocationLookup() = default;

void frmLocationLookup::Form_Load() {
    adjustSize();  // the size the layout gives, so the screen is centred as it shows
    CenterForm(this);
    ScreenParms parms;
    GetScreenParms(parms, 0);
    const BusyScope busy;
    PopulateLocationTypes();

    // A nonzero Id1 starts the company restriction switched on. Only Id3 == 1 shows the box,
    // captioned with that company's code, so the operator can switch it off.
    m_companyId = parms.Id1;
    if (m_companyId != 0) {
        ui->chkShowCompanyOnly->setChecked(true);
        if (parms.Id3 == 1) {
            Company company;
            company.LoadWhere(CompanyKeyCriteria(m_companyId));
            ui->chkShowCompanyOnly->setText(ShowCompanyOnlyCaption(company.CompanyCode()));
            ui->chkShowCompanyOnly->show();
        }
    }

    QComboBox& types = *ui->cboLocationTypeId;
    m_fixedTypeId = parms.Id2;
    if (m_fixedTypeId != 0) {
        // A fixed type is selected and locked. cmdFind_Click also uses m_fixedTypeId directly, so
        // the search keeps the type even if the list lacks it.
        types.setCurrentIndex(FindItemDataIndex(&types, m_fixedTypeId));
        types.setEnabled(false);
    } else {
        // With no fixed type, the "<None Specified>" entry (data 0) is selected, which searches
        // every type.
        types.setCurrentIndex(FindItemDataIndex(&types, 0));
    }
}

void frmLocationLookup::PopulateLocationTypes() {
    QComboBox& list = *ui->cboLocationTypeId;
    list.clear();
    list.addItem(QStringLiteral("<None Specified>"), 0);
    LocationType types;
    types.LoadWhere(LocationTypesCriteria());
    for (; !types.EndOfSet(); types.MoveNext())
        list.addItem(types.Description(), types.LocationTypeId());
    list.setCurrentIndex(0);
}

void frmLocationLookup::cmdFind_Click() {
    LocationSearch search;
    search.code = TrimBlanks(ui->txtLocationCode->text());
    search.companyId = m_companyId;
    search.companyOnly = ui->chkShowCompanyOnly->isChecked();
    // A fixed type restricts the search even when the list does not offer it.
    search.locationTypeId =
        m_fixedTypeId != 0 ? m_fixedTypeId : qMax(0, GetSelectedItemData(ui->cboLocationTypeId));
    search.city = TrimBlanks(ui->txtCity->text());
    search.provinceState = TrimBlanks(ui->txtProvinceState->text());
    search.postalCode = TrimBlanks(ui->txtPostalCodeZip->text());

    // The busy indicator covers the query and the filling of the list.
    BusyScope busy;
    MultiColumnList& list = *ui->fplLocations;
    list.ClearRows();
    Location locations;
    locations.LoadWhere(LocationLookupCriteria(search));
    for (; !locations.EndOfSet(); locations.MoveNext()) {
        const int row = list.AddRow(
            LocationRowText(locations.LocationCode(), locations.LocationTypeDescription(),
                            LocationPlaceText(locations.PlaceText1(), locations.PlaceText2(),
                                              locations.PlaceText3()),
                            locations.CompanyName()));
        // The LocationId stored here is what the shared flow answers as ResultId.
        list.SetRowItemData(row, locations.LocationId());
    }
    // Released before the message box, so the operator is not shown a busy indicator while
    // answering it.
    busy.Release();

    if (list.RowCount() == 0) {
        // With no rows, OK is disabled so it cannot answer a stale pick.
        ui->cmdOk->setEnabled(false);
        MessageBox::Show(QStringLiteral("No Locations Matching Criteria Were Found"),
                         MsgButtons::Ok, MsgIcon::Exclamation, QStringLiteral("Company Find"),
                         this);
        return;
    }
    // The first match is preselected and the list takes focus, so OK or Enter can pick it straight
    // away.
    list.SelectRow(0);
    list.setFocus();
}
