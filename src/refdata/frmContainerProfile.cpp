/*
 * Edits one container profile's weights and unit, and an optional link to an equivalent profile
 * kept as a UomConversion record. Form_Load reads Id2 from entry 0 and loads the profile or starts
 * a new one. It finds whether the profile is the from side or the to side of a conversion and
 * locks the lists that side may not change; only then does it begin the edit and fill the boxes.
 * Typing stores each weight in the profile record through SetValue; leaving a box reformats it and
 * derives net or gross. OK validates and saves the profile, then creates, updates or deletes the
 * conversion before answering with the profile's id.
 */
#include "frmContainerProfile.h"

#include "ui_frmContainerProfile.h"

#include "ContainerProfile.h"
#include "ContainerProfileListEntry.h"
#include "ContainerProfileRules.h"
#include "EventGuard.h"
#include "FocusHandlers.h"
#include "FormServices.h"
#include "GradeCaseRules.h"
#include "MessageBox.h"
#include "UnitOfMeasure.h"
#include "UomConversion.h"

#include <QSignalBlocker>

namespace {

const QString ValidationTitle = QStringLiteral("Container Type Setup");
const QString NoneSpecified = QStringLiteral("None Specified");
const QString LineEnd = QStringLiteral("\r\n");

// Selects the item of that data (none when no item has it). Only a real change of the
// selection counts as one: Qt reports setting "none" on a list without a selection too.
void SelectItemData(QComboBox* list, int data) {
    const int index = FindItemDataIndex(list, data);
    if (list->currentIndex() != index)
        list->setCurrentIndex(index);
}

}  // namespace

frmContainerProfile::frmContainerProfile(QWidget* parent)
    : QDialog(parent),
      ui(std::make_unique<Ui::frmContainerProfile>()),
      m_profile(std::make_unique<ContainerProfile>()),
      m_conversion(std::make_unique<UomConversion>()) {
    ui->setupUi(this);
    // Each weight box is paired with the profile column its text is stored in.
    const std::pair<QLineEdit*, QString> weights[] = {
        {ui->txtGrossWeight, QStringLiteral("GrossWeight")},
        {ui->txtTareWeight, QStringLiteral("TareWeight")},
        {ui->txtNetWeight, QStringLiteral("NetWeight")}};
    for (const auto& [box, column] : weights) {
        InstallSelectAllOnFocus(box);
        InstallKeyFilter(box, kfDigits | kfDecimalPoint);
        // Leaving a box formats it and derives the other weight; textChanged, connected below,
        // stores each keystroke.
        OnFocusOut(this, box, [this, box] { WeightLeft(box); });
        ConnectGuarded(box, &QLineEdit::textChanged, this,
                       [this, box, column] { WeightChanged(box, column); });
    }
    ConnectGuarded(ui->cboWeightUomId, &QComboBox::currentIndexChanged, this,
                   &frmContainerProfile::UnitChanged);
    InstallEscapeButton(this, ui->cmdCancel);
    ConnectGuarded(ui->cmdOk, &QPushButton::clicked, this, &frmContainerProfile::cmdOk_Click);
    ConnectGuarded(ui->cmdCancel, &QPushButton::clicked, this,
                   &frmContainerProfile::cmdCancel_Click);
    Guarded(this, [this] { Form_Load(); });
}

frmContainerProfile::~frmContainerProfile() {
    // The controls lose the focus and their contents while the screen goes; nothing of that
    // is an edit to act on.
    for (QWidget* control : std::initializer_list<QWidget*>{ui->txtGrossWeight, ui->txtTareWeight,
                                                            ui->txtNetWeight, ui->cboWeightUomId}) {
        control->removeEventFilter(this);
        QObject::disconnect(control, nullptr, this, nullptr);
    }
}

void frmContainerProfile::Form_Load() {
    CenterForm(this);
    ScreenParms parms;
    GetScreenParms(parms, 0);
    PopulateUoms();
    // With Id2 of 0 nothing is loaded, and the branch below starts a new profile.
    if (parms.Id2 != 0)
        m_profile->LoadWhere(ContainerProfileCriteria(parms.Id2));
    if (m_profile->EndOfSet()) {
        // A new profile, or one that no longer exists: the editor starts a new one.
        m_profile->AddNew();
        m_conversion->AddNew();
    } else {
        const int profileId = m_profile->ContainerProfileId();
        // A profile that names an equivalent (the from side) keeps its unit. A profile that is
        // another's equivalent (the to side) keeps its equivalent as well, so both lists are
        // locked.
        if (m_conversion->LoadWhere(ConversionFromCriteria(profileId))) {
            ui->cboWeightUomId->setEnabled(false);
        } else if (m_conversion->LoadWhere(ConversionToCriteria(profileId))) {
            ui->cboAlternate->setEnabled(false);
            ui->cboWeightUomId->setEnabled(false);
        } else {
            // With no conversion either way, a fresh conversion record waits for OK to save one if
            // an equivalent is picked.
            m_conversion->AddNew();
        }
    }
    // The edit begins before the boxes are filled, because setting their text fires WeightChanged,
    // which writes to the record.
    m_profile->BeginEdit();
    ToFormFromObject();
    UpdateControls();
}

void frmContainerProfile::PopulateUoms() {
    QComboBox& units = *ui->cboWeightUomId;
    // Signals are blocked, so clearing and refilling the list does not fire UnitChanged and
    // rewrite WeightUomId.
    const QSignalBlocker quiet(&units);
    units.clear();
    UnitOfMeasure unit;
    unit.LoadWhere(UnitListCriteria());
    while (!unit.EndOfSet()) {
        unit.ReadCurrent(true);
        units.addItem(UnitItemText(unit.UomCode(), unit.UomDescription()), unit.UomId());
        unit.MoveNext();
    }
    units.setCurrentIndex(-1);
}

void frmContainerProfile::ToFormFromObject() {
    ui->txtGrossWeight->setText(WeightText(m_profile->GrossWeight()));
    ui->txtTareWeight->setText(WeightText(m_profile->TareWeight()));
    ui->txtNetWeight->setText(WeightText(m_profile->NetWeight()));
    // Selecting the unit fires UnitChanged, which fills the equivalent list. The next line picks
    // from that list, so the order matters.
    SelectItemData(ui->cboWeightUomId, m_profile->WeightUomId());
    // A disabled equivalent list means this profile is the conversion's to side, so the equivalent
    // shown is the from side.
    SelectItemData(ui->cboAlternate,
                   ui->cboAlternate->isEnabled() ? m_conversion->ToID() : m_conversion->FromID());
}

void frmContainerProfile::UpdateControls() {
    int state = 0;
    m_profile->GetEditState(state);
    m_profile->PutEditState(state);
}

void frmContainerProfile::WeightChanged(QLineEdit* box, const QString& column) {
    // A lone "." becomes "0."; setText fires textChanged again, and that second pass stores the
    // value.
    if (box->text() == QLatin1String(".")) {
        box->setText(QStringLiteral("0."));  // runs this handling again; the caret ends up last
        return;
    }
    m_profile->SetValue(column, TrimBlanks(box->text()));
    UpdateControls();
}

void frmContainerProfile::WeightLeft(QLineEdit* box) {
    // Reformatting fires textChanged, so the formatted text is what the record keeps. The derived
    // box is stored the same way.
    box->setText(FormatTwoDecimals(box->text()));
    // Leaving net gives gross = net + tare; leaving gross or tare gives net = gross - tare, e.g.
    // gross 12 and tare 2 give net 10.
    if (box == ui->txtNetWeight)
        RecalculateGrossWeight();
    else
        RecalculateNetWeight();
}

void frmContainerProfile::RecalculateNetWeight() {
    ui->txtNetWeight->setText(
        RecalculatedNetText(ui->txtGrossWeight->text(), ui->txtTareWeight->text()));
}

void frmContainerProfile::RecalculateGrossWeight() {
    ui->txtGrossWeight->setText(
        RecalculatedGrossText(ui->txtNetWeight->text(), ui->txtTareWeight->text()));
}

void frmContainerProfile::UnitChanged() {
    // The unit id goes to the record as text, the form SetValue takes for every column.
    m_profile->SetValue(QStringLiteral("WeightUomId"),
                        QString::number(GetSelectedItemData(ui->cboWeightUomId)));
    PopulateAlternate();
    // Rebuilding lost the equivalent's selection, so the conversion's to side is selected again if
    // it is among the profiles of the new unit.
    SelectItemData(ui->cboAlternate, m_conversion->ToID());
    UpdateControls();
}

void frmContainerProfile::PopulateAlternate() {
    QComboBox& alternates = *ui->cboAlternate;
    alternates.clear();
    // Item data 0 marks "None Specified"; OK treats index 0, or no selection, as no equivalent.
    alternates.addItem(NoneSpecified, 0);
    ContainerProfileListEntry profiles;
    profiles.LoadWhere(AlternateCriteria(m_profile->ContainerProfileId(),
                                         GetSelectedItemData(ui->cboWeightUomId)));
    while (!profiles.EndOfSet()) {
        profiles.ReadCurrent(true);
        alternates.addItem(AlternateItemText(profiles.GrossWeight(), profiles.TareWeight(),
                                             profiles.NetWeight(), profiles.UomCode()),
                           profiles.ContainerProfileId());
        profiles.MoveNext();
    }
}

void frmContainerProfile::DynamicUpdate(int lUpdateType) {
    if (lUpdateType != 1)
        return;
    PopulateUoms();
    // PopulateUoms left the list at -1 with its signals blocked. Finding the unit therefore
    // changes the index and fires UnitChanged, which rebuilds the equivalent list.
    SelectItemData(ui->cboWeightUomId, m_profile->WeightUomId());
}

void frmContainerProfile::cmdOk_Click() {
    // Enter presses OK while a weight box still has the focus: the box is left first, as a
    // click on OK would leave it, so the profile holds what the boxes show once left.
    for (QLineEdit* box : {ui->txtGrossWeight, ui->txtTareWeight, ui->txtNetWeight}) {
        if (box->hasFocus())
            WeightLeft(box);
    }
    if (!m_profile->Validate(LineEnd)) {
        MessageBox::Show(m_profile->ValidationMessage(), MsgButtons::Ok, MsgIcon::Exclamation,
                         ValidationTitle, this);
        return;
    }
    m_profile->SetDeletedFlag(QStringLiteral("N"));
    m_profile->Save();
    // The conversion is written only while the equivalent list is enabled; a profile that is
    // another's equivalent leaves the link untouched.
    if (ui->cboAlternate->isEnabled()) {
        // "None Specified", or no equivalent chosen at all: the profile has none.
        if (ui->cboAlternate->currentIndex() <= 0) {
            // A conversion id of 0 means no stored record, so there is nothing to delete.
            if (m_conversion->UomConversionId() != 0)
                m_conversion->Delete();
        } else {
            // The link is written after the profile's Save, using the profile's id as it then
            // stands.
            m_conversion->SetFromID(m_profile->ContainerProfileId());
            m_conversion->SetToID(GetSelectedItemData(ui->cboAlternate));
            m_conversion->Save();
        }
    }
    // Result 1 with the profile's id lets the opener, such as the grade case screen, select the
    // saved profile.
    AnswerScreen(kResultConfirmed, m_profile->ContainerProfileId());
    accept();
}

void frmContainerProfile::cmdCancel_Click() {
    AnswerScreen(kResultCancelled, 0);
    reject();
}
