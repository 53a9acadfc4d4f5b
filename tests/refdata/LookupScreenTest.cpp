// The lookups' shared flow (LookupScreen) on each of the three lookups: picking a row with
// OK, a double-click or Ctrl+click, and Cancel, Escape or the window's close control, with
// the answer each leaves in entry 0 of the screen parameter table.
#include "FormServices.h"
#include "MultiColumnList.h"
#include "QStringPrinter.h"
#include "ScreenTest.h"
#include "frmCompanyLookup.h"
#include "frmGradeLookup.h"
#include "frmLocationLookup.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDate>
#include <QPushButton>
#include <QTest>

#include <functional>

namespace {

// One lookup as the flow sees it.
struct Lookup {
    const char* screen;
    std::function<QDialog&(const ScreenParms&)> open;
    const char* list;
    bool okEnabledByFind;  // false: OK waits for a click on a row
    int clickedRow;        // OK answers its key
    int clickedKey;
    int doubleClickedRow;  // a double-click answers its key
    int doubleClickedKey;
    bool okAnswersNoRow;     // a row unselected (Ctrl+click): OK answers -1; else OK is disabled
    int rowsFoundOnOpening;  // by the search the opening parameters ask for
    ScreenParms cancelAnswer;
};

// Companies, locations and grades of the 2011 season, each listed in code order.
class LookupScreenFlow : public ScreenTest {
protected:
    void Arrange() override {
        db->Insert("productionsettings", "ProductionSettingsId", "PlantName, SeasonDate",
                   {"Plant", QDate(2011, 9, 1)});
        AddCompany("ALG", "Allgrove Growers", "N", "N", "Y");
        m_fwk = AddCompany("FWK", "Ferrowick Leaf", "Y", "N", "N");
        m_oneill = AddCompany("O'N", "O'Neill & Daughters", "N", "Y", "Y");
        m_rbh = AddCompany("RBH", "Rothbury Hall", "N", "Y", "N");

        const int growing = db->Insert("locationtype", "LocationTypeId",
                                       "Description, SortSequence", {"Growing Location", 1});
        AddLocation("BRT", growing, "Brantford");
        m_quote = AddLocation("E'X", growing, "O'Leary");
        m_elg = AddLocation("ELG", growing, "St. Thomas");
        AddLocation("NFK", growing, "Simcoe");

        m_ab1 = AddGrade("AB1");
        AddGrade("B10");
        m_b1a = AddGrade("B1A");
        AddGrade("O'B1");
    }
    int AddCompany(const QString& code, const QString& name, const QString& corporate,
                   const QString& customer, const QString& supplier) const {
        return db->Insert("company", "CompanyId",
                          "CompanyCode, CompanyName, CorporateFlag, CustomerFlag, SupplierFlag",
                          {code, name, corporate, customer, supplier});
    }
    int AddLocation(const QString& code, int type, const QString& city) const {
        return db->Insert("location", "LocationId", "LocationCode, LocationTypeId, CompanyId, City",
                          {code, type, m_rbh, city});
    }
    int AddGrade(const QString& code) const {
        return db->Insert("grade", "GradeId",
                          "GradeCode, GradeDescription, CompanyId, GrowingYear, ActiveFlag",
                          {code, code + " leaf", m_rbh, 2011, "Y"});
    }

    template <class S>
    static QDialog& OpenLookup(const ScreenParms& parms) {
        S& lookup = Open<S>(parms, QSize(900, 560));
        EXPECT_TRUE(Activate(&lookup));
        return lookup;
    }

    QList<Lookup> Lookups() const {
        ScreenParms cancelled;
        cancelled.Result = kResultCancelled;
        return {
            {"frmCompanyLookup", OpenLookup<frmCompanyLookup>, "fplCompanies", true, 1, m_fwk, 2,
             m_oneill, true, 0, cancelled},
            {"frmLocationLookup", OpenLookup<frmLocationLookup>, "fplLocations", false, 2, m_elg, 1,
             m_quote, true, 0, cancelled},
            {"frmGradeLookup", OpenLookup<frmGradeLookup>, "fplGrades", true, 0, m_ab1, 2, m_b1a,
             false, 2, ScreenParms()},
        };
    }

    static MultiColumnList* List(const Lookup& lookup) {
        return Find<MultiColumnList>(lookup.list);
    }
    static QPushButton* Ok() { return Find<QPushButton>("cmdOk"); }
    // The lookup opened and every row it offers found.
    static QDialog& OpenAndFind(const Lookup& lookup) {
        QDialog& dialog = lookup.open(ScreenParms());
        Click("cmdFind");
        return dialog;
    }

    int m_fwk = 0, m_oneill = 0, m_rbh = 0, m_quote = 0, m_elg = 0, m_ab1 = 0, m_b1a = 0;
};

TEST_P(LookupScreenFlow, OkAnswersTheRowClicked) {
    for (const Lookup& lookup : Lookups()) {
        SCOPED_TRACE(lookup.screen);
        QDialog& dialog = OpenAndFind(lookup);
        EXPECT_EQ(List(lookup)->SelectedIndex(), 0);
        EXPECT_EQ(QApplication::focusWidget(), List(lookup));
        EXPECT_EQ(Ok()->isEnabled(), lookup.okEnabledByFind);
        ClickRow(List(lookup), lookup.clickedRow);
        EXPECT_TRUE(Ok()->isEnabled());
        EXPECT_TRUE(Ok()->isDefault());
        Click("cmdOk");
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(Answer().Result, kResultConfirmed);
        EXPECT_EQ(Answer().ResultId, lookup.clickedKey);
    }
}

TEST_P(LookupScreenFlow, ADoubleClickOnARowAnswersIt) {
    for (const Lookup& lookup : Lookups()) {
        SCOPED_TRACE(lookup.screen);
        QDialog& dialog = OpenAndFind(lookup);
        DoubleClickRow(List(lookup), lookup.doubleClickedRow);
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(Answer().Result, kResultConfirmed);
        EXPECT_EQ(Answer().ResultId, lookup.doubleClickedKey);
    }
}

// Ctrl+click on the selected row unselects it: the company and location lookups keep OK
// enabled, answering -1; the grade lookup disables OK, so OK always answers a grade.
TEST_P(LookupScreenFlow, ARowUnselectedAgainAnswersNoRowOrDisablesOk) {
    for (const Lookup& lookup : Lookups()) {
        SCOPED_TRACE(lookup.screen);
        QDialog& dialog = OpenAndFind(lookup);
        MultiColumnList* list = List(lookup);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier,
                          list->visualItemRect(list->topLevelItem(0)).center());
        ASSERT_EQ(list->SelectedCount(), 0);
        if (!lookup.okAnswersNoRow) {
            EXPECT_FALSE(Ok()->isEnabled());
            EXPECT_TRUE(Find<QPushButton>("cmdFind")->isDefault());
            continue;
        }
        ASSERT_TRUE(Ok()->isEnabled());
        Click("cmdOk");
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(Answer().Result, kResultConfirmed);
        EXPECT_EQ(Answer().ResultId, -1);
    }
}

// Whatever the opener left in entry 0, cancelling leaves only the lookup's answer.
TEST_P(LookupScreenFlow, CancelEscapeAndTheCloseControlAnswerAlike) {
    ScreenParms parms;
    parms.Text1 = "B1";  // the grade lookup searches for it at once; the others ignore it
    const std::pair<const char*, std::function<void()>> cancels[] = {
        {"Cancel", [] { Click("cmdCancel"); }},
        {"Escape", [] { QTest::keyClick(Opened<QDialog>(), Qt::Key_Escape); }},
        {"the close control", [] { Opened<QDialog>()->close(); }},
    };
    for (const Lookup& lookup : Lookups()) {
        for (const auto& [how, cancel] : cancels) {
            SCOPED_TRACE(std::string(lookup.screen) + ", " + how);
            QDialog& dialog = lookup.open(parms);
            EXPECT_TRUE(QTest::qWaitFor(
                [&] { return List(lookup)->RowCount() == lookup.rowsFoundOnOpening; }));
            Click("cmdFind");
            ClickRow(List(lookup), 0);  // a row chosen, then cancelled
            cancel();
            EXPECT_FALSE(dialog.isVisible());
            EXPECT_EQ(Answer(), lookup.cancelAnswer);
        }
    }
}

INSTANTIATE_ON_SQLITE(LookupScreenFlow);

}  // namespace
