/*
 * Tests the location lookup screen against a small seeded database: its captions, field limits and
 * starting state, and how its search criteria and the company key narrow the listed locations.
 * Arrange seeds location types, two companies and locations, and each test opens the screen
 * through Lookup, fills the boxes and clicks Find. The results are then read back from the
 * fplLocations list by row. The hostile-text fixture replaces the seeded locations with one per
 * hostile text, plus two decoys that match only through wildcards.
 */
#include "FormServices.h"
#include "HostileTexts.h"
#include "MessageBox.h"
#include "MultiColumnList.h"
#include "QStringPrinter.h"
#include "ScreenTest.h"
#include "frmLocationLookup.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Growing locations, a warehouse and a deleted location of two companies, with full and
// partial addresses.
class LocationLookupTest : public ScreenTest {
protected:
    // Seeds three types, two companies and six locations: OXF is deleted, BRT has neither address
    // nor postal code, and E'X carries apostrophes in its code and city.
    void Arrange() override {
        // Warehouse is inserted right after, so AddLocation can reach it as m_growing + 1.
        m_growing = AddType("Growing Location", 1);
        AddType("Warehouse", 2);
        // Sort sequence 0; the screen test expects this type to be absent from the type list.
        AddType("Not Offered", 0);
        m_alg = db->Insert("company", "CompanyId", "CompanyCode, CompanyName",
                           {"ALG", "Allgrove Growers"});
        m_fwk = db->Insert("company", "CompanyId", "CompanyCode, CompanyName",
                           {"FWK", "Ferrowick Leaf"});
        m_elg = AddLocation({"ELG", 1, m_alg, "41 Talbot Line", "St. Thomas", "ON", "N5P 3S7"});
        AddLocation({"NFK", 1, m_alg, "12 Queensway West", "Simcoe", "ON", "N3Y 2M6"});
        AddLocation({"BRT", 1, m_fwk, "", "Brantford", "ON", ""});
        AddLocation({"WH1", 2, m_fwk, "1 Leaf Road", "Delhi", "ON", "N4B 2W9"});
        AddLocation({"OXF", 1, m_alg, "", "Woodstock", "ON", "", "Y"});
        AddLocation({"E'X", 1, m_alg, "", "O'Leary", "PE", "C0B 1V0"});
    }
    // Returns the new LocationTypeId.
    int AddType(const QString& description, int sortSequence) const {
        return db->Insert("locationtype", "LocationTypeId", "Description, SortSequence",
                          {description, sortSequence});
    }
    struct Place {
        QString code;
        int typeIndex;  // 1 growing, 2 warehouse
        int companyId;
        QString address, city, province, postal;
        // "Y" marks the location deleted; the search must never list it.
        QString deleted = "N";
    };
    // Maps typeIndex onto a type id by offset from m_growing, e.g. 2 gives m_growing + 1
    // (Warehouse). This relies on the two types getting consecutive ids in Arrange.
    int AddLocation(const Place& p) const {
        return db->Insert("location", "LocationId",
                          "LocationCode, LocationTypeId, CompanyId, Address, City, "
                          "ProvinceState, PostalCodezip, DeletedFlag",
                          {p.code, m_growing + p.typeIndex - 1, p.companyId, p.address, p.city,
                           p.province, p.postal, p.deleted});
    }

    // Opens the screen at a fixed size and activates it; parms carry Id1 (company), Id2 (fixed
    // type) and Id3 (show the company checkbox).
    static frmLocationLookup& Lookup(const ScreenParms& parms = ScreenParms()) {
        frmLocationLookup& lookup = Open<frmLocationLookup>(parms, QSize(720, 420));
        EXPECT_TRUE(Activate(&lookup));
        return lookup;
    }
    static MultiColumnList* Locations() { return Find<MultiColumnList>("fplLocations"); }
    // The first column of each row holds the location code.
    static QStringList Codes() { return Column(Locations(), 0); }
    static QPushButton* Button(const char* name) { return Find<QPushButton>(name); }
    static QComboBox* Types() { return Find<QComboBox>("cboLocationTypeId"); }
    static QCheckBox* CompanyOnly() { return Find<QCheckBox>("chkShowCompanyOnly"); }

    int m_growing = 0, m_alg = 0, m_fwk = 0, m_elg = 0;
};

class LocationLookupScreen : public LocationLookupTest {};

// Checks the screen as it first opens: captions, box lengths, the offered types, the hidden
// company checkbox, Find as the default button, OK disabled and the list headings.
TEST_P(LocationLookupScreen, ControlsCarryTheirCaptionsLimitsAndInitialState) {
    frmLocationLookup& lookup = Lookup();
    EXPECT_EQ(lookup.windowTitle(), "Location Lookup");
    const std::pair<const char*, const char*> labels[] = {
        {"lblLocationTypeId", "Location Type:"},
        {"lblLocationCode", "Location Code:"},
        {"lblCity", "City:"},
        {"lblProvinceState", "Province/State:"},
        {"lblPostalCodeZip", "Postal Code/Zip:"},
    };
    for (const auto& [name, caption] : labels)
        EXPECT_EQ(Find<QLabel>(name)->text(), caption) << name;
    const std::pair<const char*, int> limits[] = {{"txtLocationCode", 20},
                                                  {"txtCity", 50},
                                                  {"txtProvinceState", 50},
                                                  {"txtPostalCodeZip", 10}};
    for (const auto& [name, limit] : limits)
        EXPECT_EQ(Find<QLineEdit>(name)->maxLength(), limit) << name;
    QStringList types;
    for (int i = 0; i < Types()->count(); ++i)
        types << Types()->itemText(i);
    // "<None Specified>" heads the list and is index 0, meaning no type criterion.
    EXPECT_EQ(types, QStringList({"<None Specified>", "Growing Location", "Warehouse"}));
    EXPECT_EQ(Types()->currentIndex(), 0);
    EXPECT_TRUE(Types()->isEnabled());
    EXPECT_TRUE(CompanyOnly()->isHidden());
    EXPECT_TRUE(Button("cmdFind")->isDefault());
    EXPECT_EQ(Button("cmdFind")->text(), "&Find...");
    EXPECT_FALSE(Button("cmdOk")->isEnabled());
    QStringList headings;
    for (int c = 0; c < Locations()->ColumnCount(); ++c)
        headings << Locations()->headerItem()->text(c);
    EXPECT_EQ(headings, QStringList({"Code", "Type", "Location", "Company Name"}));
}

INSTANTIATE_ON_SQLITE(LocationLookupScreen);

class LocationLookupSearch : public LocationLookupTest {};

// With no criteria, Find lists every location but OXF, sorted by code.
TEST_P(LocationLookupSearch, EveryLocationThatIsNotDeletedWithItsPlaceJoined) {
    Lookup();
    Click("cmdFind");
    EXPECT_EQ(Codes(), QStringList({"BRT", "E'X", "ELG", "NFK", "WH1"}));
    EXPECT_EQ(Locations()->RowText(2),
              "ELG\tGrowing Location\t41 Talbot Line St. Thomas ON\tAllgrove Growers");
    // BRT's empty address is left out of the joined place, with no leading space.
    EXPECT_EQ(Locations()->RowText(0), "BRT\tGrowing Location\tBrantford ON\tFerrowick Leaf");
    // Each row's item data is its LocationId.
    EXPECT_EQ(Locations()->RowItemData(2), m_elg);
    EXPECT_TRUE(MessageBox::shown().isEmpty());
}

// Every box is set on each pass, so one case's criteria do not carry over into the next. Matching
// is by prefix and ignores case: "e" finds both E'X and ELG.
TEST_P(LocationLookupSearch, EachCriterionNarrowsTheSearch) {
    Lookup();
    const struct {
        int typeIndex;  // in the list
        const char *code, *city, *province, *postal;
        QStringList codes;
    } cases[] = {
        {2, "", "", "", "", {"WH1"}},
        {0, "e'", "", "", "", {"E'X"}},
        {0, "e", "", "", "", {"E'X", "ELG"}},
        {0, "", "st. t", "", "", {"ELG"}},
        {0, "", "o'l", "pe", "", {"E'X"}},
        {0, "", "", "", "n3y", {"NFK"}},
        {1, "", "", "on", "", {"BRT", "ELG", "NFK"}},
        {0, "_", "%o", "", "", {"BRT", "E'X", "ELG", "NFK"}},  // wildcards: not Delhi
    };
    // In the last case "_" matches any code, and "%o" matches any city with an o anywhere (O'Leary
    // included). Delhi has none, so WH1 drops out.
    for (const auto& c : cases) {
        Types()->setCurrentIndex(c.typeIndex);
        Find<QLineEdit>("txtLocationCode")->setText(c.code);
        Find<QLineEdit>("txtCity")->setText(c.city);
        Find<QLineEdit>("txtProvinceState")->setText(c.province);
        Find<QLineEdit>("txtPostalCodeZip")->setText(c.postal);
        Click("cmdFind");
        EXPECT_EQ(Codes(), c.codes) << c.code << c.city << c.province << c.postal;
    }
    EXPECT_TRUE(MessageBox::shown().isEmpty());
}

// Id2 fixes the type: the combo shows it and is disabled, so only growing locations are found.
TEST_P(LocationLookupSearch, AFixedTypeCannotBeChanged) {
    ScreenParms parms;
    parms.Id2 = m_growing;
    Lookup(parms);
    EXPECT_EQ(Types()->currentText(), "Growing Location");
    EXPECT_FALSE(Types()->isEnabled());
    Click("cmdFind");
    EXPECT_EQ(Codes(), QStringList({"BRT", "E'X", "ELG", "NFK"}));
}

// Id1 limits the search to ALG's locations. Id3 = 1 shows the checkbox, captioned with the company
// code; unchecking it lifts the limit.
TEST_P(LocationLookupSearch, ACompanyKeyRestrictsTheSearchAndMayBeSwitchedOff) {
    ScreenParms parms;
    parms.Id1 = m_alg;
    parms.Id3 = 1;
    Lookup(parms);
    EXPECT_FALSE(CompanyOnly()->isHidden());
    EXPECT_TRUE(CompanyOnly()->isChecked());
    EXPECT_EQ(CompanyOnly()->text(), "Show Locations For Company ALG Only");
    Click("cmdFind");
    EXPECT_EQ(Codes(), QStringList({"E'X", "ELG", "NFK"}));
    Click("chkShowCompanyOnly");
    Click("cmdFind");
    EXPECT_EQ(Codes(), QStringList({"BRT", "E'X", "ELG", "NFK", "WH1"}));

    // Without Id3 the restriction stays, unseen.
    parms.Id1 = m_fwk;
    // The checkbox stays checked while hidden, so FWK's limit still applies.
    parms.Id3 = 0;
    Lookup(parms);
    EXPECT_TRUE(CompanyOnly()->isHidden());
    EXPECT_TRUE(CompanyOnly()->isChecked());
    Click("cmdFind");
    EXPECT_EQ(Codes(), QStringList({"BRT", "WH1"}));
}

// A row is selected first, so the later checks prove an empty search disables OK again. A code
// that matches nothing and a deleted code give the same message.
TEST_P(LocationLookupSearch, ASearchWithoutResultsSaysSoAndLeavesOkDisabled) {
    Lookup();
    Click("cmdFind");
    ClickRow(Locations(), 0);
    ASSERT_TRUE(Button("cmdOk")->isEnabled());
    for (const char* code : {"ZZ", "OXF"}) {  // none, deleted
        MessageBox::clearShown();
        Find<QLineEdit>("txtLocationCode")->setText(code);
        Click("cmdFind");
        ASSERT_EQ(MessageBox::shown().size(), 1) << code;
        EXPECT_EQ(LastMessage().text, "No Locations Matching Criteria Were Found");
        EXPECT_EQ(LastMessage().title, "Company Find");
        EXPECT_EQ(LastMessage().icon, MsgIcon::Exclamation);
        EXPECT_EQ(Locations()->RowCount(), 0);
        EXPECT_FALSE(Button("cmdOk")->isEnabled());
    }
}

// Each hostile text is a location's code, city, province or state and postal code, typed or
// pasted into each box (which takes as much of it as its length allows); two more
// locations match the wildcards only.
class LocationLookupHostileTexts : public LocationLookupTest {
protected:
    // The seeded locations are removed first, so only the hostile texts and the decoys can match.
    void Arrange() override {
        LocationLookupTest::Arrange();
        db->Exec("DELETE FROM location");
        for (const HostileText& h : HostileTexts())
            AddLocation({h.text, 1, m_alg, "", h.text, h.text, h.text});
        // Each decoy matches "5%" or "A_B" only when % or _ acts as a wildcard.
        for (const char* decoy : {"5X0", "AXB"})
            AddLocation({decoy, 1, m_alg, "", decoy, decoy, decoy});
    }
};

// Each text goes into each of the four boxes alone, on a freshly opened screen. It must find
// exactly its expected codes and raise no message box.
TEST_P(LocationLookupHostileTexts, EachTextSelectsExactlyWhatItSaysInEveryBox) {
    const QList<HostileText> texts = HostileTexts();
    // Entries follow the order of HostileTexts(). The long text still finds only itself, since a
    // prefix cut at the box's length matches the full stored text.
    const QStringList expected[] = {
        {"O'B"},
        {"5%", "5X0"},
        {"A_B", "AXB"},
        {"X;Y"},
        {"Y--Z"},
        {kLongHostileText},
        {QString::fromUtf8("N\xff\xfeU")},
    };
    for (int t = 0; t < texts.size(); ++t) {
        for (const char* box :
             {"txtLocationCode", "txtCity", "txtProvinceState", "txtPostalCodeZip"}) {
            SCOPED_TRACE(std::string(texts[t].name) + " in " + box);
            Lookup();
            PutHostileText(Opened(), box, texts[t]);
            Click("cmdFind");
            EXPECT_EQ(Codes(), expected[t]);
            EXPECT_TRUE(MessageBox::shown().isEmpty()) << LastMessage().text.toStdString();
            // Cleared so that each box's check sees only its own messages.
            MessageBox::clearShown();
        }
    }
}

// The screen test runs on SQLite only; the search tests run on both engines.
INSTANTIATE_ON_BOTH_ENGINES(LocationLookupSearch);
INSTANTIATE_ON_BOTH_ENGINES(LocationLookupHostileTexts);

}  // namespace
