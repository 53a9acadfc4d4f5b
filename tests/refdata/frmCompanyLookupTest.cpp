/*
 * Tests the company lookup dialog against seeded companies. The seed sets a corporate, customer
 * and supplier flag and a deleted flag for each company. The helpers open and activate the dialog,
 * fill the code and name boxes and press Find. They then read the codes of the result list. The
 * tests check captions and default buttons, narrowing by the kind boxes, and typed texts read as
 * beginnings with SQL wildcards. They also check the message for an empty result and hostile texts
 * used as both code and name. Search tests run on both database engines.
 */
#include "FormServices.h"
#include "HostileTexts.h"
#include "MessageBox.h"
#include "MultiColumnList.h"
#include "QStringPrinter.h"
#include "ScreenTest.h"
#include "frmCompanyLookup.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

// Companies of every kind, of none, a deleted one, and codes with a quote and a wildcard.
class CompanyLookupTest : public ScreenTest {
protected:
    void Arrange() override {
        // Flags are corporate, customer, supplier, in that order; FWK, RBH and ALG each have
        // exactly one kind.
        AddCompany("FWK", "Ferrowick Leaf", "Y", "N", "N");
        AddCompany("RBH", "Rothbury Hall", "N", "Y", "N");
        AddCompany("ALG", "Allgrove Growers", "N", "N", "Y");
        // Its id is kept to check the item data of its result row.
        m_oneill = AddCompany("O'N", "O'Neill & Daughters", "N", "Y", "Y");
        // Deleted, so no search lists it; NON below has no kind at all.
        AddCompany("OLD", "Oldfield", "N", "Y", "N", "Y");
        AddCompany("NON", "No Kind", "N", "N", "N");
        // K_L and KXL differ only where "_" stands, telling a wildcard match from a literal one.
        AddCompany("K_L", "Kessler_Lund 100%", "N", "Y", "N");
        AddCompany("KXL", "Kxl Decoy", "N", "Y", "N");
    }
    int AddCompany(const QString& code, const QString& name, const QString& corporate,
                   const QString& customer, const QString& supplier,
                   const QString& deleted = "N") const {
        // Returns the new CompanyId; the deleted flag defaults to N.
        return db->Insert("company", "CompanyId",
                          "CompanyCode, CompanyName, CorporateFlag, CustomerFlag, SupplierFlag, "
                          "DeletedFlag",
                          {code, name, corporate, customer, supplier, deleted});
    }

    static frmCompanyLookup& Lookup() {
        frmCompanyLookup& lookup = Open<frmCompanyLookup>(QSize(640, 420));
        // EXPECT rather than ASSERT, so the dialog is returned even if activation fails.
        EXPECT_TRUE(Activate(&lookup));
        return lookup;
    }
    static MultiColumnList* Companies() { return Find<MultiColumnList>("fplCompanies"); }
    static QStringList Codes() { return Column(Companies(), 0); }
    static QPushButton* Button(const char* name) { return Find<QPushButton>(name); }
    static void Search(const QString& code, const QString& name = QString()) {
        // Both boxes are set every time; an empty name clears the previous search's name.
        Find<QLineEdit>("txtCode")->setText(code);
        Find<QLineEdit>("txtCompanyName")->setText(name);
        Click("cmdFind");
    }

    int m_oneill = 0;
};

class CompanyLookupScreen : public CompanyLookupTest {};

TEST_P(CompanyLookupScreen, ControlsCarryTheirCaptionsAndInitialState) {
    frmCompanyLookup& lookup = Lookup();
    EXPECT_EQ(lookup.windowTitle(), "Company Lookup");
    EXPECT_EQ(Find<QLabel>("Label1")->text(), "Code:");
    EXPECT_EQ(Find<QLabel>("Label2")->text(), "Company Name:");
    EXPECT_EQ(Find<QLabel>("Label3")->text(), "Company Type:");
    const std::pair<const char*, const char*> kinds[] = {{"chkCorporation", "Corporation"},
                                                         {"chkCustomer", "Customer"},
                                                         {"chkSupplier", "Supplier"}};
    for (const auto& [name, caption] : kinds) {
        EXPECT_EQ(Find<QCheckBox>(name)->text(), caption);
        // All three kinds start checked.
        EXPECT_TRUE(Find<QCheckBox>(name)->isChecked()) << name;
    }
    EXPECT_EQ(Button("cmdFind")->text(), "&Find...");
    EXPECT_EQ(Button("cmdOk")->text(), "OK");
    EXPECT_EQ(Button("cmdCancel")->text(), "Cancel");
    // OK stays disabled until a search lists rows.
    EXPECT_FALSE(Button("cmdOk")->isEnabled());
    QStringList headings;
    for (int c = 0; c < Companies()->ColumnCount(); ++c)
        headings << Companies()->headerItem()->text(c);
    EXPECT_EQ(headings, QStringList({"Code", "Company Name", "Corp.", "Customer", "Supplier"}));
    // The code box holds blanks on entry; trimmed, it is empty.
    EXPECT_EQ(TrimBlanks(Find<QLineEdit>("txtCode")->text()), "");  // entered: blanks to type over
}

TEST_P(CompanyLookupScreen, FindIsTheDefaultInTheCriteriaAndOkOnceARowIsClicked) {
    Lookup();
    Find<QLineEdit>("txtCode")->setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(Button("cmdFind")->isDefault());
    Type("txtCode", "r");
    QTest::keyClick(Find<QLineEdit>("txtCode"), Qt::Key_Return);
    // "r" is a code beginning: of the active companies only RBH starts with R.
    EXPECT_EQ(Codes(), QStringList({"RBH"}));
    EXPECT_EQ(QApplication::focusWidget(), Companies());
    EXPECT_TRUE(Button("cmdOk")->isEnabled());

    ClickRow(Companies(), 0);
    // Clicking a row makes OK the default; returning the focus to any criteria control makes Find
    // the default again.
    EXPECT_TRUE(Button("cmdOk")->isDefault());
    Find<QCheckBox>("chkSupplier")->setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(Button("cmdFind")->isDefault());
    Find<QLineEdit>("txtCompanyName")->setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(Button("cmdFind")->isDefault());
    // Six selected characters: the blanks the box holds, selected so typing replaces them.
    EXPECT_EQ(Find<QLineEdit>("txtCompanyName")->selectedText().size(), 6);  // blanks to type over
}

INSTANTIATE_ON_SQLITE(CompanyLookupScreen);

class CompanyLookupSearch : public CompanyLookupTest {};

TEST_P(CompanyLookupSearch, AllKindsCheckedListEveryCompanyOfAKindInCodeOrder) {
    Lookup();
    Click("cmdFind");
    // NON (no kind) and OLD (deleted) are missing; the rest are in code order.
    EXPECT_EQ(Codes(), QStringList({"ALG", "FWK", "K_L", "KXL", "O'N", "RBH"}));
    // Columns are joined by tabs: code, name, then the corporate, customer and supplier flags.
    EXPECT_EQ(Companies()->RowText(4), "O'N\tO'Neill & Daughters\tN\tY\tY");
    EXPECT_EQ(Companies()->RowItemData(4), m_oneill);
    EXPECT_EQ(Companies()->SelectedIndex(), 0);
    EXPECT_EQ(QApplication::focusWidget(), Companies());
    EXPECT_TRUE(Button("cmdOk")->isEnabled());
    EXPECT_TRUE(MessageBox::shown().isEmpty());
}

TEST_P(CompanyLookupSearch, KindsNarrowTheSearchAndNoKindDoesNotRestrictIt) {
    Lookup();
    const struct {
        bool corporation, customer, supplier;
        QStringList codes;
    } cases[] = {
        {false, false, true, {"ALG", "O'N"}},
        {true, false, true, {"ALG", "FWK", "O'N"}},
        {false, true, false, {"K_L", "KXL", "O'N", "RBH"}},
        {false, false, false, {"ALG", "FWK", "K_L", "KXL", "NON", "O'N", "RBH"}},
    };
    for (const auto& c : cases) {
        Find<QCheckBox>("chkCorporation")->setChecked(c.corporation);
        Find<QCheckBox>("chkCustomer")->setChecked(c.customer);
        Find<QCheckBox>("chkSupplier")->setChecked(c.supplier);
        Click("cmdFind");
        EXPECT_EQ(Codes(), c.codes);
    }
}

TEST_P(CompanyLookupSearch, TypedTextsAreBeginningsWithTheirQuotesAndWildcards) {
    Lookup();
    const struct {
        const char* code;
        const char* name;
        QStringList codes;
    } cases[] = {
        {"o'", "", {"O'N"}},
        {"", "o'neill &", {"O'N"}},
        {"K_", "", {"K_L", "KXL"}},  // "_" is any one character
        {"", "kessler_lund 100%", {"K_L"}},
        {"%L", "", {"ALG", "K_L", "KXL"}},  // "%" any run of characters
        {"  rbh ", "  ", {"RBH"}},
    };
    for (const auto& c : cases) {
        Search(c.code, c.name);
        EXPECT_EQ(Codes(), c.codes) << c.code << " / " << c.name;
    }
    EXPECT_TRUE(MessageBox::shown().isEmpty());
}

TEST_P(CompanyLookupSearch, ASearchWithoutResultsSaysSoAndLeavesOkDisabled) {
    Lookup();
    Search("");
    // A search that lists rows first, so OK being disabled afterwards is the effect of the empty
    // search.
    ASSERT_TRUE(Button("cmdOk")->isEnabled());
    // ZZ matches nothing, OLD is deleted, and NON has none of the checked kinds.
    for (const char* code : {"ZZ", "OLD", "NON"}) {  // none, deleted, of no checked kind
        MessageBox::clearShown();
        Search(code);
        ASSERT_EQ(MessageBox::shown().size(), 1) << code;
        EXPECT_EQ(LastMessage().text, "No Companies Matching Criteria Were Found");
        EXPECT_EQ(LastMessage().title, "Company Find");
        EXPECT_EQ(LastMessage().icon, MsgIcon::Exclamation);
        EXPECT_EQ(LastMessage().buttons, MsgButtons::Ok);
        EXPECT_EQ(Companies()->RowCount(), 0);
        EXPECT_FALSE(Button("cmdOk")->isEnabled());
    }
}

// Each hostile text is a company's code and name, typed or pasted into either box; two more
// companies match the wildcards only.
class CompanyLookupHostileTexts : public CompanyLookupTest {
protected:
    void Arrange() override {
        // Overrides the base seed and starts from an empty company table, so each expected list
        // can be exact.
        db->Exec("DELETE FROM company");
        for (const HostileText& h : HostileTexts())
            AddCompany(h.text, h.text, "N", "Y", "N");
        // 5X0 and AXB match "5%" and "A_B" only if "%" and "_" are read as wildcards.
        AddCompany("5X0", "5X0", "N", "Y", "N");
        AddCompany("AXB", "AXB", "N", "Y", "N");
    }
};

TEST_P(CompanyLookupHostileTexts, EachTextSelectsExactlyWhatItSaysInEitherBox) {
    const QList<HostileText> texts = HostileTexts();
    // Indexed like the list HostileTexts returns, one expected code list per text.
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
        for (const char* box : {"txtCode", "txtCompanyName"}) {
            SCOPED_TRACE(std::string(texts[t].name) + " in " + box);
            // A fresh dialog for each text and box, so no earlier search or entry carries over.
            Lookup();
            PutHostileText(Opened(), box, texts[t]);
            Click("cmdFind");
            EXPECT_EQ(Codes(), expected[t]);
            EXPECT_TRUE(MessageBox::shown().isEmpty()) << LastMessage().text.toStdString();
            MessageBox::clearShown();
        }
    }
}

// Search behaviour is checked on both engines, since quoting and wildcards go through the
// database.
INSTANTIATE_ON_BOTH_ENGINES(CompanyLookupSearch);
INSTANTIATE_ON_BOTH_ENGINES(CompanyLookupHostileTexts);

}  // namespace
