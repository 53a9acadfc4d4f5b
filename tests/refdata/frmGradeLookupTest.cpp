/*
 * Exercises the grade lookup screen: captions and initial state, per-box key filtering, Tab and
 * Enter behaviour, parameters that fix the company, validation of the growing year, and the result
 * each criterion produces. GradeLookupTest seeds a season setting, grade types, companies,
 * locations and six grades. Its helpers open the lookup, read the result codes and the count
 * label, and type into or leave a box. GradeLookupScreen runs on SQLite. GradeLookupSearch and
 * GradeLookupHostileTexts run on both engines; the latter reseeds the grades from HostileTexts to
 * check that awkward text matches literally, apart from the LIKE wildcards.
 */
#include "FormServices.h"
#include "HostileTexts.h"
#include "MessageBox.h"
#include "MultiColumnList.h"
#include "QStringPrinter.h"
#include "ScreenTest.h"
#include "frmCompanyLookup.h"
#include "frmGradeLookup.h"
#include "frmLocationLookup.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTest>

namespace {

// A small plant: the season of 2011, three grade types (one not offered), companies and
// locations of each kind, and grades of three years, active or not.
class GradeLookupTest : public ScreenTest {
protected:
    void Arrange() override {
        // The season date makes 2011 the current growing year, as CurrentGrowingYear confirms. The
        // location types are inserted Growing Location first, and the later calls pass 1 for a
        // growing location and 2 for a warehouse.
        db->Insert("productionsettings", "ProductionSettingsId", "PlantName, SeasonDate",
                   {"Plant", QDate(2011, 9, 1)});
        for (const char* type : {"Growing Location", "Warehouse"})
            db->Insert("locationtype", "LocationTypeId", "Description, SortSequence", {type, 1});
        m_leaf = AddType("LEAF", "Leaf", 1);
        m_strip = AddType("STRIP", "Strip", 2);
        AddType("SCRAP", "Scrap", 0);
        m_rbh = AddCompany("RBH", "Rothbury Hall Tobacco");
        m_jti = AddCompany("JTI", "Jarrow Trading");
        AddCompany("OLD", "Oldfield", "Y");
        m_elg = AddLocation("ELG", "Elgin County", 1);
        m_brt = AddLocation("BRT", "", 1);
        AddLocation("WH1", "Main Warehouse", 2);
        // Four grades are of 2011 (AB1, B10, B1A, O'B1), B1B is of 2010 and C2 of 2009. B10 and C2
        // are inactive. m_b1a is kept to check the id that OK returns.
        m_b1a = AddGrade("B1A", "Lemon leaf", m_leaf, m_rbh, m_elg, 2011, "Y");
        AddGrade("B10", "Orange strip", m_strip, m_jti, m_brt, 2011, "N");
        AddGrade("AB1", "Leaf B1 tips", m_leaf, m_jti, m_elg, 2011, "Y");
        AddGrade("B1B", "Lemon leaf", m_leaf, m_rbh, m_elg, 2010, "Y");
        AddGrade("C2", "Cutters", m_leaf, m_rbh, 0, 2009, "N");
        AddGrade("O'B1", "O'Brien's lemon", m_leaf, m_rbh, m_brt, 2011, "Y");
    }

    int AddType(const QString& code, const QString& description, int sortSequence) const {
        return db->Insert("gradetype", "GradeTypeId",
                          "GradeTypeCode, GradeTypeDescription, SortSequence",
                          {code, description, sortSequence});
    }
    // Every company is a customer. The deleted flag defaults to "N", and only OLD is added as
    // deleted.
    int AddCompany(const QString& code, const QString& name, const QString& deleted = "N") const {
        return db->Insert("company", "CompanyId",
                          "CompanyCode, CompanyName, CustomerFlag, DeletedFlag",
                          {code, name, "Y", deleted});
    }
    int AddLocation(const QString& code, const QString& name, int type) const {
        return db->Insert("location", "LocationId", "LocationCode, LocationName, LocationTypeId",
                          {code, name, type});
    }
    // Returns the new grade id. The argument order follows the column list.
    int AddGrade(const QString& code, const QString& description, int type, int company,
                 int location, int year, const QString& active) const {
        return db->Insert("grade", "GradeId",
                          "GradeCode, GradeDescription, GradeTypeId, CompanyId, LocationId, "
                          "GrowingYear, ActiveFlag",
                          {code, description, type, company, location, year, active});
    }

    // Opens at a fixed size, with or without parameters. The lookup must become active so the
    // focus and Enter tests work.
    static frmGradeLookup& Lookup(const ScreenParms& parms = ScreenParms()) {
        frmGradeLookup& lookup = Open<frmGradeLookup>(parms, QSize(900, 560));
        EXPECT_TRUE(Activate(&lookup));
        return lookup;
    }
    static MultiColumnList* Grades() { return Find<MultiColumnList>("fplGrades"); }
    // Column 2 of the result list is the grade code.
    static QStringList Codes() { return Column(Grades(), 2); }
    static QLineEdit* Box(const char* name) { return Find<QLineEdit>(name); }
    static QPushButton* Button(const char* name) { return Find<QPushButton>(name); }
    // The box loses the focus to the next control, as the Tab key moves it.
    static void Leave(const char* box) {
        Box(box)->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(Box(box), Qt::Key_Tab);
    }
    // The text typed into the box (entered with the mouse first), then the box left.
    static void Enter(const char* box, const QString& text) {
        // The Tab after typing moves the focus away, and that is when the screen resolves a typed
        // company or location code, as the search tests rely on.
        Box(box)->setFocus(Qt::MouseFocusReason);
        Type(box, text);
        QTest::keyClick(Box(box), Qt::Key_Tab);
    }
    // The count label, in the form "<n> Grade(s) Found".
    static QString Found() { return Find<QLabel>("lblFound")->text(); }

    // Ids come from Arrange and are 0 until it runs.
    int m_leaf = 0, m_strip = 0, m_rbh = 0, m_jti = 0, m_elg = 0, m_brt = 0;
    int m_b1a = 0;
};

// --- The screen itself (the engine does not matter) ----------------------------------

class GradeLookupScreen : public GradeLookupTest {};

TEST_P(GradeLookupScreen, ControlsCarryTheirCaptionsLimitsAndInitialState) {
    // Checks every caption, the picture buttons (icon, no text), both check boxes checked, the
    // text limits 20 and 50, OK disabled with Find the default button, 2011 from the season date,
    // the type choices and the result headings.
    frmGradeLookup& lookup = Lookup();
    EXPECT_EQ(lookup.windowTitle(), "Grade Lookup");
    EXPECT_EQ(Find<QGroupBox>("fraCriteria")->title(), "Grade Lookup Criteria");
    const std::pair<const char*, const char*> labels[] = {
        {"lblGradeCode", "Grade Code:"},
        {"lblGradeTypeId", "Grade Type:"},
        {"lblDescription", "Description Contains:"},
        {"lblCompanyId", "For Company:"},
        {"lblGrowingYear", "Growing Year:"},
        {"lblGrowingLocationId", "Growing Location:"},
        {"lblFound", "0 Grade(s) Found"},
    };
    for (const auto& [name, caption] : labels)
        EXPECT_EQ(Find<QLabel>(name)->text(), caption) << name;
    EXPECT_EQ(Button("cmdFind")->text(), "&Find...");
    EXPECT_EQ(Button("cmdOk")->text(), "OK");
    EXPECT_EQ(Button("cmdCancel")->text(), "Cancel");
    for (const char* picture : {"cmdCompanyLookup", "cmdGrowingLocationLookup"}) {
        EXPECT_EQ(Button(picture)->text(), "") << picture;
        EXPECT_FALSE(Button(picture)->icon().isNull()) << picture;
    }
    EXPECT_EQ(Find<QCheckBox>("chkGrowingYear")->text(), "This Year Only");
    EXPECT_EQ(Find<QCheckBox>("chkAllGrades")->text(), "All Grades");
    EXPECT_TRUE(Find<QCheckBox>("chkGrowingYear")->isChecked());
    EXPECT_TRUE(Find<QCheckBox>("chkAllGrades")->isChecked());
    EXPECT_EQ(Box("txtGradeCode")->maxLength(), 20);
    EXPECT_EQ(Box("txtDescription")->maxLength(), 50);
    EXPECT_FALSE(Button("cmdOk")->isEnabled());
    EXPECT_TRUE(Button("cmdFind")->isDefault());
    EXPECT_EQ(lookup.CurrentGrowingYear(), 2011);

    QComboBox* types = Find<QComboBox>("cboGradeTypeId");
    QStringList items;
    for (int i = 0; i < types->count(); ++i)
        items << types->itemText(i);
    // The first entry is the all-types choice with data 0. SCRAP is not among the choices.
    EXPECT_EQ(items, QStringList({"<All Grade Types>", "LEAF Leaf", "STRIP Strip"}));
    EXPECT_EQ(types->currentIndex(), 0);
    EXPECT_EQ(GetSelectedItemData(types), 0);

    QHeaderView* header = Grades()->header();
    QStringList headings;
    for (int c = 0; c < Grades()->ColumnCount(); ++c)
        headings << Grades()->headerItem()->text(c);
    // The Grade heading carries a trailing blank, and the exact comparison pins it.
    EXPECT_EQ(headings, QStringList({"Company", "Year", "Grade ", "Type", "Description", "Location",
                                     "Active"}));
    // Description is the widest column, Year among the narrowest.
    EXPECT_GT(header->sectionSize(4), header->sectionSize(2));
    EXPECT_LT(header->sectionSize(1), header->sectionSize(0));
    EXPECT_EQ(Grades()->RowCount(), 0);
}

TEST_P(GradeLookupScreen, KeysAreFilteredAsEachBoxTakesThem) {
    // Each box filters keys as they arrive. The code box upper-cases and keeps - and the quote;
    // the description keeps case; company and location are upper-cased; the year takes digits
    // only, so "2o1-1 " becomes "211". TrimBlanks drops the blanks a box may pad with.
    Lookup();
    Type("txtGradeCode", "b1-x'");
    Type("txtDescription", "lemon Leaf");
    Type("txtCompany", "rbh co");
    Type("txtGrowingYear", "2o1-1 ");
    Type("txtGrowingLocationId", "elg");
    EXPECT_EQ(TrimBlanks(Box("txtGradeCode")->text()), "B1-X'");
    EXPECT_EQ(TrimBlanks(Box("txtDescription")->text()), "lemon Leaf");
    EXPECT_EQ(TrimBlanks(Box("txtCompany")->text()), "RBH CO");
    EXPECT_EQ(TrimBlanks(Box("txtGrowingYear")->text()), "211");
    EXPECT_EQ(TrimBlanks(Box("txtGrowingLocationId")->text()), "ELG");
}

TEST_P(GradeLookupScreen, TabMovesThroughTheCriteriaInReadingOrder) {
    // OK is disabled and so left out. The order runs down the criteria, then Find, the list and
    // Cancel.
    Lookup();
    const char* order[] = {"txtGradeCode",
                           "cboGradeTypeId",
                           "txtDescription",
                           "txtCompany",
                           "cmdCompanyLookup",
                           "txtGrowingYear",
                           "chkGrowingYear",
                           "txtGrowingLocationId",
                           "cmdGrowingLocationLookup",
                           "chkAllGrades",
                           "cmdFind",
                           "fplGrades",
                           "cmdCancel"};  // OK is disabled until a row is selected
    Find<QWidget>(order[0])->setFocus(Qt::TabFocusReason);
    for (const char* name : order) {
        EXPECT_EQ(QApplication::focusWidget(), Find<QWidget>(name)) << name;
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
}

TEST_P(GradeLookupScreen, EnterFindsFromTheCriteriaAndPicksFromTheList) {
    // Enter in a criteria box runs Find, the default button there. With results, the focus moves
    // to the list, the first row is selected and OK becomes the default, so Enter in the list
    // confirms.
    frmGradeLookup& lookup = Lookup();
    Box("txtGradeCode")->setFocus(Qt::TabFocusReason);
    Type("txtGradeCode", "b1");
    QTest::keyClick(Box("txtGradeCode"), Qt::Key_Return);
    // b1 is upper-cased and matches codes of 2011 that start with B1, ordered by code: B10 before
    // B1A.
    EXPECT_EQ(Codes(), QStringList({"B10", "B1A"}));
    EXPECT_EQ(Grades()->SelectedIndex(), 0);
    EXPECT_EQ(QApplication::focusWidget(), Grades());
    EXPECT_TRUE(Button("cmdOk")->isEnabled());
    EXPECT_TRUE(Button("cmdOk")->isDefault());

    // Back in a criteria box, Enter searches again.
    Box("txtDescription")->setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(Button("cmdFind")->isDefault());
    Type("txtDescription", "lemon");
    QTest::keyClick(Box("txtDescription"), Qt::Key_Return);
    EXPECT_EQ(Codes(), QStringList({"B1A"}));

    QTest::keyClick(Grades(), Qt::Key_Return);
    EXPECT_FALSE(lookup.isVisible());
    // Confirming closes the lookup and returns kResultConfirmed with the selected grade's id.
    EXPECT_EQ(Answer().Result, kResultConfirmed);
    EXPECT_EQ(Answer().ResultId, m_b1a);
}

TEST_P(GradeLookupScreen, OpenedWithParametersFixesTheCompanySearchesAtOnceAndTellsItsPurpose) {
    // Id1 fixes the company, shown as code and name with its box and lookup button disabled. Text1
    // fills the grade code, and the search runs without a click. A Text2 of "DELETED" gives the
    // copy-from title.
    ScreenParms parms;
    parms.Id1 = m_jti;
    parms.Text1 = "B1";
    parms.Text2 = "DELETED";
    frmGradeLookup& lookup = Lookup(parms);
    EXPECT_EQ(lookup.windowTitle(), "Select A Grade To Copy From");
    EXPECT_EQ(Box("txtCompany")->text(), "JTI Jarrow Trading");
    EXPECT_FALSE(Box("txtCompany")->isEnabled());
    EXPECT_FALSE(Button("cmdCompanyLookup")->isEnabled());
    EXPECT_EQ(Box("txtGradeCode")->text(), "B1");
    // The search starts by itself, so the test waits for rows instead of checking at once.
    EXPECT_TRUE(QTest::qWaitFor([] { return Grades()->RowCount() > 0; }));
    EXPECT_EQ(Codes(), QStringList({"B10"}));  // of the fixed company only
    EXPECT_EQ(Found(), "1 Grade(s) Found");

    // Another search keeps the company fixed.
    Box("txtGradeCode")->clear();
    Click("cmdFind");
    // Only the fixed company's grades come back, AB1 and B10, even with the code cleared.
    EXPECT_EQ(Codes(), QStringList({"AB1", "B10"}));
    EXPECT_TRUE(MessageBox::shown().isEmpty());
}

TEST_P(GradeLookupScreen, AYearThatIsNotDigitsOnlyIsRefusedAndNothingIsSearched) {
    // Pasting bypasses the key filter, so each text reaches the year box with something other than
    // ASCII digits. Find must refuse it, keep the focus on the year with its text selected, and
    // leave the earlier result untouched.
    Lookup();
    Type("txtGradeCode", "B1");
    Click("cmdFind");
    ASSERT_EQ(Codes(), QStringList({"B10", "B1A"}));
    QCheckBox* thisYear = Find<QCheckBox>("chkGrowingYear");

    // Texts pasted through the box's menu, which no key filter sees (the box takes four
    // characters of them).
    const QByteArray pasted[] = {"20O4",
                                 "20 4",
                                 "-201",
                                 "+201",
                                 "20.1",
                                 "201;",
                                 "2--1",
                                 "\xd9\xa2\xd9\xa0\xd9\xa1\xd9\xa0",  // Arabic-Indic 2010
                                 "20\xff"
                                 "1"};
    for (const QByteArray& text : pasted) {
        SCOPED_TRACE(text.toStdString());
        MessageBox::clearShown();
        QLineEdit* year = Box("txtGrowingYear");
        year->clear();
        // A fresh QMimeData on every pass, since the clipboard takes ownership of the one it is
        // given.
        auto* mime = new QMimeData;
        mime->setData("text/plain", text);
        QApplication::clipboard()->setMimeData(mime);
        year->paste();
        // Guards that the paste put something in the box; an empty box would not exercise the
        // refusal.
        ASSERT_FALSE(year->text().isEmpty());
        Click("cmdFind");

        ASSERT_EQ(MessageBox::shown().size(), 1);
        EXPECT_EQ(LastMessage().text,
                  "The Growing Year Must Be Entered As Digits Only, For "
                  "Example 2004!");
        EXPECT_EQ(LastMessage().title, "Growing Year");
        EXPECT_EQ(LastMessage().icon, MsgIcon::Exclamation);
        EXPECT_EQ(LastMessage().buttons, MsgButtons::Ok);
        EXPECT_EQ(QApplication::focusWidget(), year);
        // The whole year is selected, so the next typing replaces it.
        EXPECT_EQ(year->selectedText(), year->text());
        // The search did not run: the list, its count and "This Year Only" stand.
        EXPECT_EQ(Codes(), QStringList({"B10", "B1A"}));
        EXPECT_EQ(Found(), "2 Grade(s) Found");
        EXPECT_TRUE(thisYear->isChecked());
    }

    // The blanks an entered box shows are no year; a year typed after them is one.
    MessageBox::clearShown();
    Box("txtDescription")->setFocus(Qt::TabFocusReason);
    Box("txtGrowingYear")->clear();
    Box("txtGrowingYear")->setFocus(Qt::TabFocusReason);
    // After clearing, focus by Tab shows four blanks. Find treats them as no year, so the list and
    // This Year Only stay as they were.
    ASSERT_EQ(Box("txtGrowingYear")->text(), "    ");
    Click("cmdFind");
    EXPECT_TRUE(MessageBox::shown().isEmpty());
    EXPECT_EQ(Codes(), QStringList({"B10", "B1A"}));
    EXPECT_TRUE(thisYear->isChecked());
    Box("txtGrowingYear")->setFocus(Qt::TabFocusReason);
    // A real year unchecks This Year Only and finds B1B, the only grade of 2010.
    Type("txtGrowingYear", "2010");
    Click("cmdFind");
    EXPECT_TRUE(MessageBox::shown().isEmpty());
    EXPECT_EQ(Codes(), QStringList({"B1B"}));
    EXPECT_FALSE(thisYear->isChecked());
}

TEST_P(GradeLookupScreen, CheckingThisYearOnlyClearsTheTypedYear) {
    // Typing 2010 and finding unchecks This Year Only. Checking it again empties the year box, and
    // Find returns the four grades of 2011.
    Lookup();
    Enter("txtGrowingYear", "2010");
    Click("cmdFind");
    EXPECT_FALSE(Find<QCheckBox>("chkGrowingYear")->isChecked());
    EXPECT_EQ(TrimBlanks(Box("txtGrowingYear")->text()), "2010");
    Click("chkGrowingYear");
    EXPECT_EQ(Box("txtGrowingYear")->text(), "");
    Click("cmdFind");
    EXPECT_EQ(Codes(), QStringList({"AB1", "B10", "B1A", "O'B1"}));
}

// Layout and key handling do not depend on the engine, so this group runs on SQLite only.
INSTANTIATE_ON_SQLITE(GradeLookupScreen);

// --- Searching (both engines) --------------------------------------------------------

class GradeLookupSearch : public GradeLookupTest {};

TEST_P(GradeLookupSearch, TheInitialCriteriaListEveryGradeOfTheSeasonInCodeOrder) {
    // The initial criteria, This Year Only and All Grades both checked, list every 2011 grade,
    // active or not, by code. The row text runs company, year, code, type, description, location,
    // active.
    Lookup();
    Click("cmdFind");
    EXPECT_EQ(Codes(), QStringList({"AB1", "B10", "B1A", "O'B1"}));
    EXPECT_EQ(Grades()->RowText(2), "RBH\t2011\tB1A\tLEAF\tLemon leaf\tELG\tY");
    EXPECT_EQ(Grades()->RowText(1), "JTI\t2011\tB10\tSTRIP\tOrange strip\tBRT\tN");
    EXPECT_EQ(Grades()->RowItemData(2), m_b1a);
    EXPECT_EQ(Found(), "4 Grade(s) Found");
    EXPECT_TRUE(MessageBox::shown().isEmpty());
}

TEST_P(GradeLookupSearch, YearAndActiveBoxesWidenOrNarrowTheSearch) {
    Lookup();
    // A typed year unchecks "This Year Only" and lists that year only.
    Enter("txtGrowingYear", "2010");
    Click("cmdFind");
    EXPECT_FALSE(Find<QCheckBox>("chkGrowingYear")->isChecked());
    EXPECT_EQ(Codes(), QStringList({"B1B"}));

    // Both boxes unchecked, nothing typed: the active grades of every year.
    Box("txtGrowingYear")->clear();
    // With no year, unchecking All Grades lists the active grades of any year. B1B comes in, while
    // the inactive B10 and C2 stay out.
    Click("chkAllGrades");
    Click("cmdFind");
    EXPECT_EQ(Codes(), QStringList({"AB1", "B1A", "B1B", "O'B1"}));

    // The grade type.
    QComboBox* types = Find<QComboBox>("cboGradeTypeId");
    types->setCurrentIndex(types->findData(m_strip));
    // All Grades is checked again so the inactive B10, the only STRIP grade, can be found.
    Click("chkAllGrades");
    Click("cmdFind");
    EXPECT_EQ(Codes(), QStringList({"B10"}));
    EXPECT_EQ(Found(), "1 Grade(s) Found");
}

TEST_P(GradeLookupSearch, TheCodeMatchesAtItsStartTheDescriptionAnywhere) {
    // In the code box, b1 is a prefix, so AB1 is missed. In the description box it is a substring,
    // matched regardless of case, so only "Leaf B1 tips" holds it.
    Lookup();
    Type("txtGradeCode", "b1");
    Click("cmdFind");
    EXPECT_EQ(Codes(), QStringList({"B10", "B1A"}));

    Box("txtGradeCode")->clear();
    Type("txtDescription", "b1");
    Click("cmdFind");
    EXPECT_EQ(Codes(), QStringList({"AB1"}));

    // A quote in the code finds the codes that begin with it.
    Box("txtDescription")->clear();
    // The quote reaches the query as plain text. o'b is upper-cased to O'B and finds O'B1 only.
    Type("txtGradeCode", "o'b");
    Click("cmdFind");
    EXPECT_EQ(Codes(), QStringList({"O'B1"}));
    EXPECT_EQ(Grades()->RowText(0), "RBH\t2011\tO'B1\tLEAF\tO'Brien's lemon\tBRT\tY");
    EXPECT_EQ(Found(), "1 Grade(s) Found");
    EXPECT_TRUE(MessageBox::shown().isEmpty());
}

TEST_P(GradeLookupSearch, ATypedCompanyCodeBecomesTheCompanyAndGoesAgainWhenCleared) {
    // Tab out of the company box turns the typed code into the company, shown as code and name.
    // The search is then limited to its grades, B1A and O'B1.
    Lookup();
    Box("txtCompany")->setFocus(Qt::MouseFocusReason);
    Type("txtCompany", "rbh");
    EXPECT_EQ(TrimBlanks(Box("txtCompany")->text()), "RBH");
    QTest::keyClick(Box("txtCompany"), Qt::Key_Tab);
    EXPECT_EQ(Box("txtCompany")->text(), "RBH Rothbury Hall Tobacco");
    Click("cmdFind");
    EXPECT_EQ(Codes(), QStringList({"B1A", "O'B1"}));

    // Leaving the field unchanged keeps the company.
    Leave("txtCompany");
    EXPECT_EQ(Box("txtCompany")->text(), "RBH Rothbury Hall Tobacco");

    // Cleared, then Find at once: the company criterion is gone.
    Box("txtCompany")->setFocus(Qt::MouseFocusReason);
    // Clearing and clicking Find without leaving the box must still drop the company.
    Box("txtCompany")->clear();
    Click("cmdFind");
    EXPECT_EQ(Box("txtCompany")->text(), "");
    EXPECT_EQ(Codes(), QStringList({"AB1", "B10", "B1A", "O'B1"}));

    // A code of no company, or of a deleted one, removes the criterion too.
    for (const char* code : {"zzz", "old"}) {
        Enter("txtCompany", "jti");
        ASSERT_EQ(Box("txtCompany")->text(), "JTI Jarrow Trading");
        Box("txtCompany")->clear();
        Enter("txtCompany", code);
        EXPECT_EQ(Box("txtCompany")->text(), "") << code;
        Click("cmdFind");
        EXPECT_EQ(Grades()->RowCount(), 4) << code;
    }
    EXPECT_TRUE(MessageBox::shown().isEmpty());
}

TEST_P(GradeLookupSearch, ATypedGrowingLocationCodeBecomesTheLocation) {
    // A growing location shows as its code with the name in parentheses, or the code alone when
    // the name is empty. A warehouse code resolves to nothing and sets no criterion.
    Lookup();
    Enter("txtGrowingLocationId", "elg");
    EXPECT_EQ(Box("txtGrowingLocationId")->text(), "ELG (Elgin County)");
    Click("cmdFind");
    EXPECT_EQ(Codes(), QStringList({"AB1", "B1A"}));

    Box("txtGrowingLocationId")->clear();
    Enter("txtGrowingLocationId", "brt");
    EXPECT_EQ(Box("txtGrowingLocationId")->text(), "BRT");  // a location without a name
    Click("cmdFind");
    EXPECT_EQ(Codes(), QStringList({"B10", "O'B1"}));

    // A warehouse is no growing location.
    Box("txtGrowingLocationId")->clear();
    Enter("txtGrowingLocationId", "wh1");
    EXPECT_EQ(Box("txtGrowingLocationId")->text(), "");
    Click("cmdFind");
    EXPECT_EQ(Grades()->RowCount(), 4);
}

TEST_P(GradeLookupSearch, TheLookupButtonsPickACompanyAndAGrowingLocation) {
    // OnModal sets the handling for the next modal dialog before the click that opens it. The
    // company lookup finds the codes starting with J and confirms the first. The location lookup
    // opens with its type fixed on Growing Location, lists BRT and ELG, and returns ELG.
    Lookup();
    OnModal<frmCompanyLookup>([](frmCompanyLookup& companies) {
        Type(&companies, "txtCode", "J");
        Click(&companies, "cmdFind");
        Click(&companies, "cmdOk");
    });
    Click("cmdCompanyLookup");
    EXPECT_EQ(Box("txtCompany")->text(), "JTI Jarrow Trading");

    // Set inside the callback and checked after the dialog closes.
    bool typeFixed = false;
    OnModal<frmLocationLookup>([&typeFixed](frmLocationLookup& locations) {
        auto* types = Find<QComboBox>(&locations, "cboLocationTypeId");
        typeFixed = types->currentText() == "Growing Location" && !types->isEnabled();
        Click(&locations, "cmdFind");
        MultiColumnList* list = Find<MultiColumnList>(&locations, "fplLocations");
        EXPECT_EQ(Column(list, 0), QStringList({"BRT", "ELG"}));
        ClickRow(list, 1);
        Click(&locations, "cmdOk");
    });
    Click("cmdGrowingLocationLookup");
    EXPECT_TRUE(typeFixed);
    EXPECT_EQ(Box("txtGrowingLocationId")->text(), "ELG (Elgin County)");
    Click("cmdFind");
    // Only AB1 is a 2011 grade of that company at that location.
    EXPECT_EQ(Codes(), QStringList({"AB1"}));

    // Cancelled lookups change nothing.
    OnModal<QDialog>([](QDialog& dialog) { Click(&dialog, "cmdCancel"); });
    Click("cmdCompanyLookup");
    Click("cmdGrowingLocationLookup");
    EXPECT_EQ(Box("txtCompany")->text(), "JTI Jarrow Trading");
    EXPECT_EQ(Box("txtGrowingLocationId")->text(), "ELG (Elgin County)");
}

TEST_P(GradeLookupSearch, ASearchWithoutResultsSaysSoAndGoesBackToTheGradeCode) {
    // A search with no match shows one message, empties the list, disables OK, resets the count
    // and puts the focus back on the grade code box.
    Lookup();
    Click("cmdFind");
    ASSERT_EQ(Grades()->RowCount(), 4);
    Type("txtGradeCode", "ZZ");
    Click("cmdFind");
    EXPECT_EQ(LastMessage().text, "No Grades Match The Specified Criteria");
    EXPECT_EQ(LastMessage().title, "No Matching Grades");
    EXPECT_EQ(LastMessage().icon, MsgIcon::Exclamation);
    EXPECT_EQ(LastMessage().buttons, MsgButtons::Ok);
    EXPECT_EQ(Grades()->RowCount(), 0);
    EXPECT_FALSE(Button("cmdOk")->isEnabled());
    EXPECT_EQ(Found(), "0 Grade(s) Found");
    EXPECT_EQ(QApplication::focusWidget(), Box("txtGradeCode"));
}

// Hostile texts typed (or pasted) into every text box select exactly what they say: a
// code or description that holds the text, "%" and "_" being the LIKE wildcards they
// always were, and no message of any kind.
class GradeLookupHostileTexts : public GradeLookupTest {
protected:
    // Each text is a company's code, a growing location's code, and the code (as far as
    // the box takes it) and description of a grade of that company and location; two
    // more grades match the wildcards only.
    void Arrange() override {
        // The base seeding is kept for the types and the m_rbh and m_elg ids, then every grade is
        // replaced.
        GradeLookupTest::Arrange();
        // Once the original grades are gone, only these remain: one per hostile text plus the two
        // wildcard grades, nine in all, as the NUL check counts.
        db->Exec("DELETE FROM grade");
        for (const HostileText& h : HostileTexts()) {
            const int company = AddCompany(h.text, QStringLiteral("Company ") + h.name);
            const int location = AddLocation(h.text, "", 1);
            // The code is cut to the box's 20 characters, while the description keeps the full
            // text.
            AddGrade(h.text.left(20), h.text, m_leaf, company, location, 2011, "Y");
        }
        // 5X0 and AXB match "5%" and "A_B" only through the wildcards, in code and description.
        // The AXB company and location are not picked by the company or location box, which match
        // exactly.
        AddGrade("5X0", "5X0 wildcard", m_leaf, m_rbh, m_elg, 2011, "Y");
        AddGrade("AXB", "AXB wildcard", m_leaf, m_rbh, m_elg, 2011, "Y");
        AddCompany("AXB", "Wildcard");
        AddLocation("AXB", "Wildcard", 1);
    }
    static void Put(const char* box, const HostileText& h) { PutHostileText(Opened(), box, h); }
};

TEST_P(GradeLookupHostileTexts, EachTextSelectsExactlyWhatItSaysInEveryBox) {
    const QString longCode = QString(20, u'W');
    const QString notUtf8 = QString::fromUtf8("N\xff\xfeU");
    // The grades each box finds, by text: grade code, description, company, location.
    const QStringList expected[][4] = {
        {{"O'B"}, {"O'B"}, {"O'B"}, {"O'B"}},
        {{"5%", "5X0"}, {"5%", "5X0"}, {"5%"}, {"5%"}},
        {{"A_B", "AXB"}, {"A_B", "AXB"}, {"A_B"}, {"A_B"}},
        {{"X;Y"}, {"X;Y"}, {"X;Y"}, {"X;Y"}},
        {{"Y--Z"}, {"Y--Z"}, {"Y--Z"}, {"Y--Z"}},
        {{longCode}, {longCode}, {longCode}, {longCode}},
        {{notUtf8}, {notUtf8}, {notUtf8}, {notUtf8}},
    };
    // The columns of expected follow this box order.
    const char* boxes[] = {"txtGradeCode", "txtDescription", "txtCompany", "txtGrowingLocationId"};
    const QList<HostileText> texts = HostileTexts();
    for (int t = 0; t < texts.size(); ++t) {
        for (int b = 0; b < 4; ++b) {
            SCOPED_TRACE(std::string(texts[t].name) + " in " + boxes[b]);
            // A fresh lookup for every text and box, so no criterion carries over from the last
            // pass.
            Lookup();
            Put(boxes[b], texts[t]);
            Click("cmdFind");
            EXPECT_EQ(Codes(), expected[t][b]);
            EXPECT_TRUE(MessageBox::shown().isEmpty()) << LastMessage().text.toStdString();
            MessageBox::clearShown();
        }
    }
    // A NUL character pasted in: no record can hold one, so the text finds nothing, told
    // as any search without results is (a code: no company or location, criterion gone).
    const HostileText nul{"NUL", {}, QByteArray("A\0B", 3)};
    for (const char* box : {"txtGradeCode", "txtDescription"}) {
        Lookup();
        PutHostileText(Opened(), box, nul);
        // The grade code and description boxes keep all three characters.
        ASSERT_EQ(Box(box)->text().size(), 3);
        Click("cmdFind");
        EXPECT_EQ(Grades()->RowCount(), 0) << box;
        ASSERT_EQ(MessageBox::shown().size(), 1) << box;
        EXPECT_EQ(LastMessage().text, "No Grades Match The Specified Criteria");
        MessageBox::clearShown();
    }
    // In the company and location boxes the NUL text resolves to nothing and the box empties, so
    // Find lists all nine grades without a message.
    for (const char* box : {"txtCompany", "txtGrowingLocationId"}) {
        Lookup();
        PutHostileText(Opened(), box, nul);
        EXPECT_EQ(Box(box)->text(), "") << box;
        Click("cmdFind");
        EXPECT_EQ(Grades()->RowCount(), 9) << box;
        EXPECT_TRUE(MessageBox::shown().isEmpty()) << box;
    }

    // What the boxes show of the company and location found.
    Lookup();
    // texts[5] and texts[6] are the texts whose expected rows are longCode and notUtf8. A company
    // shows as its code and name; a location without a name shows its code alone.
    Put("txtCompany", texts[5]);
    EXPECT_EQ(Box("txtCompany")->text(), kLongHostileText + " Company long");
    Put("txtGrowingLocationId", texts[6]);
    EXPECT_EQ(Box("txtGrowingLocationId")->text(), notUtf8);
}

// The search groups query the database, so they run on both engines.
INSTANTIATE_ON_BOTH_ENGINES(GradeLookupSearch);
INSTANTIATE_ON_BOTH_ENGINES(GradeLookupHostileTexts);

}  // namespace
