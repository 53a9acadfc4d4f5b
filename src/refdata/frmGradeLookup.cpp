/*
 * Searches grades by code, description, type, company, growing year and location, and picks one
 * through LookupScreen. OK follows the selection, and Cancel clears entry 0. Form_Load reads entry
 * 0: Id1 fixes the company, Text1 fills in the grade code and arms one automatic search, and Text2
 * of "DELETED" changes the title. The company and location boxes hold typed codes, which become
 * m_company and m_location when a box is left or Find runs. SearchCriteria turns the boxes and
 * those records into the criteria that cmdFind_Click loads.
 */
#include "frmGradeLookup.h"

#include "ui_frmGradeLookup.h"

#include "Company.h"
#include "EventGuard.h"
#include "FocusHandlers.h"
#include "FormServices.h"
#include "GradeListEntry.h"
#include "GradeType.h"
#include "GrowingLocation.h"
#include "LookupCriteria.h"
#include "MessageBox.h"
#include "ModalScreen.h"
#include "Platform.h"
#include "ProductionSettings.h"
#include "frmCompanyLookup.h"
#include "frmLocationLookup.h"

#include <QApplication>
#include <QStyle>
#include <QTimer>

namespace {

const QString kDeletedMode = QStringLiteral("DELETED");
const QString kCopyFromCaption = QStringLiteral("Select A Grade To Copy From");
constexpr int kGrowingLocationType = 1;

}  // namespace

frmGradeLookup::frmGradeLookup(QWidget* parent)
    : LookupScreen(parent), ui(std::make_unique<Ui::frmGradeLookup>()) {
    ui->setupUi(this);
    const QIcon lookupIcon = style()->standardIcon(QStyle::SP_FileDialogContentsView);
    ui->cmdCompanyLookup->setIcon(lookupIcon);
    ui->cmdGrowingLocationLookup->setIcon(lookupIcon);
    ui->fplGrades->SetColumns(
        {QStringLiteral("Company"), QStringLiteral("Year"), QStringLiteral("Grade "),
         QStringLiteral("Type"), QStringLiteral("Description"), QStringLiteral("Location"),
         QStringLiteral("Active")},
        {10.2, 7.4, 17, 17.8, 28.4, 9.2, 6.8});
    for (QLineEdit* box : {ui->txtGradeCode, ui->txtDescription, ui->txtCompany, ui->txtGrowingYear,
                           ui->txtGrowingLocationId})
        InstallSelectAllOnFocus(box);
    // Codes are forced to upper case, and the year box takes digits only.
    InstallKeyFilter(ui->txtGradeCode, kfAnyKey | kfUpperCase);
    InstallKeyFilter(ui->txtDescription, kfAnyKey);
    InstallKeyFilter(ui->txtCompany, kfAnyKey | kfUpperCase);
    InstallKeyFilter(ui->txtGrowingYear, kfDigits);
    InstallKeyFilter(ui->txtGrowingLocationId, kfAnyKey | kfUpperCase);
    ConnectChoice({ui->fplGrades, ui->cmdFind, ui->cmdOk, ui->cmdCancel,
                   OkRule::FollowsTheSelection, CancelAnswer::ClearedRecord});
    ConnectHandlers();

    // Both records are created before Form_Load, which reads m_company when Id1 is given and shows
    // it.
    m_company = std::make_unique<Company>();
    m_location = std::make_unique<GrowingLocation>();
    Guarded(this, [this] { Form_Load(); });
}

frmGradeLookup::~frmGradeLookup() = default;

void frmGradeLookup::ConnectHandlers() {
    const auto findIsDefault = [this] { ui->cmdFind->setDefault(true); };
    // Focus on the grade code box can start the pending automatic search, as showEvent can.
    // Whichever runs first clears the flag, so the search runs once.
    OnFocusIn(this, ui->txtGradeCode, [this, findIsDefault] {
        findIsDefault();
        StartAutoSearch();
    });
    for (QWidget* control :
         {static_cast<QWidget*>(ui->txtDescription), static_cast<QWidget*>(ui->txtGrowingYear),
          static_cast<QWidget*>(ui->cboGradeTypeId)})
        OnFocusIn(this, control, findIsDefault);
    OnFocusOut(this, ui->txtCompany, [this] { ResolveCompany(); });
    OnFocusOut(this, ui->txtGrowingLocationId, [this] { ResolveLocation(); });

    // Checking "this year" clears a typed year; SearchCriteria unchecks the box when a year is
    // typed, so the two never apply together.
    ConnectGuarded(ui->chkGrowingYear, &QCheckBox::toggled, this, [this] {
        if (ui->chkGrowingYear->isChecked())
            ui->txtGrowingYear->clear();
    });
    ConnectGuarded(ui->cmdCompanyLookup, &QPushButton::clicked, this,
                   &frmGradeLookup::cmdCompanyLookup_Click);
    ConnectGuarded(ui->cmdGrowingLocationLookup, &QPushButton::clicked, this,
                   &frmGradeLookup::cmdGrowingLocationLookup_Click);
    ConnectGuarded(ui->cmdFind, &QPushButton::clicked, this, &frmGradeLookup::cmdFind_Click);
}

// --- Opening -------------------------------------------------------------------------------

void frmGradeLookup::Form_Load() {
    m_autoSearch = false;
    ScreenParms parms;
    GetScreenParms(parms, 0);
    adjustSize();  // the size the layout gives, so the screen is centred as it shows
    CenterForm(this);
    const BusyScope busy;
    PopulateGradeTypes();

    if (parms.Id1 != 0) {
        // With a fixed company, the box and its lookup are disabled, and ResolveCompany leaves the
        // box alone.
        m_fixedCompanyId = parms.Id1;
        m_company->LoadWhere(CompanyByIdCriteria(parms.Id1));
        ShowCompany();
        ui->txtCompany->setEnabled(false);
        ui->cmdCompanyLookup->setEnabled(false);
    }
    if (!parms.Text1.isEmpty()) {
        ui->txtGradeCode->setText(parms.Text1);
        m_autoSearch = true;
    }
    if (parms.Text2 == kDeletedMode)
        setWindowTitle(kCopyFromCaption);

    // The season's year; a plant whose settings give no season searches this calendar year.
    ProductionSettings settings;
    settings.LoadWhere(ProductionSettingsCriteria(), 1);
    const QDate season = settings.SeasonDate();
    // A settings record with no valid season date falls back to today's calendar year.
    m_currentYear = season.isValid() ? season.year() : Platform::Today().year();
}

void frmGradeLookup::PopulateGradeTypes() {
    QComboBox& list = *ui->cboGradeTypeId;
    list.clear();
    list.addItem(QStringLiteral("<All Grade Types>"), 0);
    GradeType types;
    types.LoadWhere(GradeTypesCriteria());
    for (; !types.EndOfSet(); types.MoveNext())
        list.addItem(GradeTypeItemText(types.GradeTypeCode(), types.GradeTypeDescription()),
                     types.GradeTypeId());
    // Index 0, "<All Grade Types>" with data 0, applies no type filter.
    list.setCurrentIndex(0);
}

void frmGradeLookup::showEvent(QShowEvent* event) {
    // The base handling shows the screen first; the search is then queued behind it.
    QDialog::showEvent(event);
    StartAutoSearch();
}

// Opened with a grade code: the search runs once, as soon as the screen is up (it is
// queued, so the screen shows first and a "no grades" message stands over it).
void frmGradeLookup::StartAutoSearch() {
    if (!m_autoSearch)
        return;
    m_autoSearch = false;
    // The queued call runs inside Guarded, as the connected handlers do.
    QTimer::singleShot(0, this, [this] { Guarded(this, [this] { cmdFind_Click(); }); });
}

// --- Company and growing location criteria -------------------------------------------------

// The boxes show the beginning of a company's or location's code and name.
void frmGradeLookup::ShowCompany() {
    ui->txtCompany->setText(CompanyDisplayText(m_company->CompanyCode(), m_company->CompanyName()));
    ui->txtCompany->setCursorPosition(0);
}

void frmGradeLookup::ShowLocation() {
    ui->txtGrowingLocationId->setText(m_location->DisplayText());
    ui->txtGrowingLocationId->setCursorPosition(0);
}

// Leaving the company box: a typed code is replaced by the company's code and name; a code
// of no company (or an empty box) removes the company criterion.
void frmGradeLookup::ResolveCompany() {
    // A company fixed by the opener is never resolved again from the box.
    if (m_fixedCompanyId != 0)
        return;
    const QString text = TrimBlanks(ui->txtCompany->text());
    // Text that still matches the loaded company's display means nothing new was typed, so no
    // database lookup is made.
    if (text == CompanyDisplayText(m_company->CompanyCode(), m_company->CompanyName())) {
        if (text != ui->txtCompany->text())
            ShowCompany();  // only the blanks of an entered box
        return;
    }
    const BusyScope busy;
    m_company->LoadWhere(CompanyByCodeCriteria(text));
    if (m_company->EndOfSet())
        m_company->Clear();
    ShowCompany();
}

// Leaving the growing location box: the same for a growing location's code.
void frmGradeLookup::ResolveLocation() {
    const QString text = TrimBlanks(ui->txtGrowingLocationId->text());
    if (text == m_location->DisplayText()) {
        if (text != ui->txtGrowingLocationId->text())
            ui->txtGrowingLocationId->setText(text);
        return;
    }
    const BusyScope busy;
    m_location->LoadWhere(GrowingLocationByCodeCriteria(text));
    if (m_location->EndOfSet())
        m_location->Clear();
    ShowLocation();
}

void frmGradeLookup::cmdCompanyLookup_Click() {
    // Default parameters: the company lookup takes none.
    const ScreenParms answer = OpenModalScreen<frmCompanyLookup>(ScreenParms(), this);
    if (answer.Result != kResultConfirmed)
        return;
    const BusyScope busy;
    // Reloading by id lets the box show the company's code and name; a company gone meanwhile
    // clears the criterion.
    m_company->LoadWhere(CompanyByIdCriteria(answer.ResultId));
    if (m_company->EndOfSet())
        m_company->Clear();
    ShowCompany();
}

void frmGradeLookup::cmdGrowingLocationLookup_Click() {
    ScreenParms parms;
    // Id1 0 and Id2 set to kGrowingLocationType are passed to the location lookup.
    parms.Id1 = 0;
    parms.Id2 = kGrowingLocationType;
    const ScreenParms answer = OpenModalScreen<frmLocationLookup>(parms, this);
    if (answer.Result != kResultConfirmed)
        return;
    const BusyScope busy;
    m_location->LoadWhere(LocationByIdCriteria(answer.ResultId));
    if (m_location->EndOfSet())
        m_location->Clear();
    ShowLocation();
}

// --- Find ----------------------------------------------------------------------------------

std::optional<QString> frmGradeLookup::SearchCriteria() {
    GradeSearch search;
    const QString yearText = TrimBlanks(ui->txtGrowingYear->text());
    if (!yearText.isEmpty()) {
        // An empty result means the text is not a year in digits. The message, focus and selection
        // let the operator type it again, and no search runs.
        search.typedYear = GrowingYearNumber(yearText);
        if (!search.typedYear) {
            MessageBox::Show(QStringLiteral("The Growing Year Must Be Entered As Digits Only, "
                                            "For Example 2004!"),
                             MsgButtons::Ok, MsgIcon::Exclamation, QStringLiteral("Growing Year"),
                             this);
            ui->txtGrowingYear->setFocus();
            ui->txtGrowingYear->selectAll();
            return std::nullopt;
        }
        // A valid typed year overrides "this year only".
        ui->chkGrowingYear->setChecked(false);
    }
    search.gradeCode = TrimBlanks(ui->txtGradeCode->text());
    search.gradeTypeId = GetSelectedItemData(ui->cboGradeTypeId);
    search.description = TrimBlanks(ui->txtDescription->text());
    // A fixed company takes the place of whatever the box resolved to.
    search.companyId = m_fixedCompanyId != 0 ? m_fixedCompanyId : m_company->CompanyId();
    search.thisYearOnly = ui->chkGrowingYear->isChecked();
    search.currentYear = m_currentYear;
    search.locationId = m_location->LocationId();
    search.allGrades = ui->chkAllGrades->isChecked();
    // No type selected (-1) counts as all types (0).
    if (search.gradeTypeId < 0)
        search.gradeTypeId = 0;
    return GradeLookupCriteria(search);
}

void frmGradeLookup::cmdFind_Click() {
    // A company or location code just typed is resolved first: leaving its box does that,
    // and so does a direct call for a box the focus never left (Enter pressed in it while
    // the window was not active).
    ui->cmdFind->setFocus();
    // Processing the focus change runs the focus-out handlers of a box being left. The direct
    // calls below then find their text unchanged and return.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    ResolveCompany();
    ResolveLocation();

    const std::optional<QString> criteria = SearchCriteria();
    if (!criteria)
        return;

    BusyScope busy;
    MultiColumnList& list = *ui->fplGrades;
    GradeListEntry grades;
    grades.LoadWhere(*criteria);
    // Updates are off while the list fills, so it repaints once.
    list.setUpdatesEnabled(false);
    list.ClearRows();
    // OK stays disabled while the list is rebuilt; the selection rule enables it again once a row
    // is selected.
    ui->cmdOk->setEnabled(false);
    for (; !grades.EndOfSet(); grades.MoveNext()) {
        const int row = list.AddRow(GradeRowText(
            grades.CompanyCode(), grades.GrowingYear(), grades.GradeCode(), grades.GradeTypeCode(),
            grades.Description(), grades.LocationCode(), grades.GradeActiveFlag()));
        list.SetCurrentRow(row);
        list.SetRowItemData(row, grades.GradeId());
    }
    list.setUpdatesEnabled(true);
    ui->lblFound->setText(GradeFoundCaption(list.RowCount()));

    if (list.RowCount() == 0) {
        // Busy ends before the message box shows.
        busy.Release();
        MessageBox::Show(QStringLiteral("No Grades Match The Specified Criteria"), MsgButtons::Ok,
                         MsgIcon::Exclamation, QStringLiteral("No Matching Grades"), this);
        // Focus returns to the grade code box; the automatic-search flag is already cleared, so
        // this focus does not search again.
        ui->txtGradeCode->setFocus();
        return;
    }
    list.SelectRow(0);
    list.setFocus();
    // OK becomes the default button, so Enter confirms the first row.
    ui->cmdOk->setDefault(true);
}
