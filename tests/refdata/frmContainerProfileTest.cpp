/*
 * Tests the container profile editor. It covers a profile's gross, tare and net weights, its unit
 * of measure, and an optional equivalent profile in another unit. Arrange seeds three units, five
 * profiles (one deleted) and one conversion row linking two profile ids. Edit opens the editor for
 * a profile id, where 0 means a new profile. Enter types into a weight box and leaves it, and that
 * leaving is what derives the other weights. Stored and Conversions read the saved rows back
 * through the admin connection. Screen behaviour runs on SQLite only, saving on both engines.
 */
#include "FormServices.h"
#include "MessageBox.h"
#include "PlantFixture.h"
#include "ScreenTest.h"
#include "frmContainerProfile.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTest>

namespace {

// Units KG and LB offered (OZ not), profiles in both, one deleted. The 200 KG profile names
// the 440.92 LB one as its equivalent.
class ContainerProfileTest : public ScreenTest {
protected:
    void Arrange() override {
        PlantFixture plant{*db};
        // KG and LB are the units the screen offers; OZ is inserted too but never appears in the
        // unit list.
        m_kg = db->Insert("unitofmeasure", "UomId", "UomCode, UomDescription, SortSequence",
                          {"KG", "Kilograms", 1});
        m_lb = db->Insert("unitofmeasure", "UomId", "UomCode, UomDescription, SortSequence",
                          {"LB", "Pounds", 2});
        db->Insert("unitofmeasure", "UomId", "UomCode, UomDescription, SortSequence",
                   {"OZ", "Ounces", 0});
        // Arguments are gross, tare, net and unit; each net is gross minus tare, as in 92.91 - 2.5
        // = 90.41.
        m_kg90 = plant.Profile(92.91, 2.5, 90.41, m_kg);
        m_lb199 = plant.Profile(204.83, 5.51, 199.32, m_lb);
        m_kg200 = plant.Profile(210, 10, 200, m_kg);
        m_lb440 = plant.Profile(462.97, 22.05, 440.92, m_lb);
        // Deleted, so no equivalent list shows it, though Profiles still counts it.
        const int deleted = plant.Profile(300, 10, 290, m_lb);
        db->Exec("UPDATE containerprofile SET DeletedFlag = 'Y' WHERE ContainerProfileId = ?",
                 {deleted});
        // FromID and ToID hold profile ids, not unit ids: the 200 KG profile names the 440.92 LB
        // one.
        m_conversion =
            db->Insert("uomconversion", "UomConversionId", "FromID, ToID", {m_kg200, m_lb440});
    }

    static frmContainerProfile& Edit(int profileId) {
        ScreenParms parms;
        // The profile id travels in Id2; 0 opens a new profile.
        parms.Id2 = profileId;
        frmContainerProfile& editor = Open<frmContainerProfile>(parms);
        EXPECT_TRUE(Activate(&editor));
        return editor;
    }
    static QLineEdit* Box(const char* name) { return Find<QLineEdit>(name); }
    static QString Text(const char* box) { return Box(box)->text(); }
    static QComboBox* Units() { return Find<QComboBox>("cboWeightUomId"); }
    static QComboBox* Alternates() { return Find<QComboBox>("cboAlternate"); }
    static QStringList Items(QComboBox* list) {
        QStringList items;
        for (int i = 0; i < list->count(); ++i)
            items << list->itemText(i);
        return items;
    }
    // The box entered with the mouse (its text selected), the text typed, the box left.
    static void Enter(const char* box, const QString& text) {
        // The mouse focus selects the box's text so the typing replaces it; the Tab is the leaving
        // that triggers the recalculation.
        Box(box)->setFocus(Qt::MouseFocusReason);
        Type(box, text);
        QTest::keyClick(Box(box), Qt::Key_Tab);
    }
    // The three weights as shown.
    static QStringList Weights() {
        return {Text("txtGrossWeight"), Text("txtTareWeight"), Text("txtNetWeight")};
    }
    // Reads the five columns as their stored text, so 250.10 comes back as "250.1"; the EXPECT
    // records a failure but still returns the list.
    QStringList Stored(int profileId) const {
        QSqlQuery query(db->Admin());
        query.prepare(
            "SELECT GrossWeight, TareWeight, NetWeight, WeightUomId, DeletedFlag FROM "
            "containerprofile WHERE ContainerProfileId = ?");
        query.addBindValue(profileId);
        EXPECT_TRUE(query.exec() && query.next());
        QStringList values;
        for (int c = 0; c < 5; ++c)
            values << query.value(c).toString();
        return values;
    }
    QStringList Conversions() const {
        QSqlQuery query(db->Admin());
        // Rows in insert order, each as "from>to" profile ids.
        EXPECT_TRUE(query.exec("SELECT FromID, ToID FROM uomconversion ORDER BY UomConversionId"));
        QStringList rows;
        while (query.next())
            rows << query.value(0).toString() + u'>' + query.value(1).toString();
        return rows;
    }
    // Counts deleted profiles too: 5 after Arrange, so a test expecting 5 proves nothing was
    // inserted.
    int Profiles() const { return db->Scalar("SELECT COUNT(*) FROM containerprofile").toInt(); }

    int m_kg = 0, m_lb = 0;
    int m_kg90 = 0, m_lb199 = 0, m_kg200 = 0, m_lb440 = 0;
    int m_conversion = 0;
};

// --- The screen (the engine does not matter) -----------------------------------------------

class ContainerProfileScreen : public ContainerProfileTest {};

TEST_P(ContainerProfileScreen, ANewProfileOpensWithZeroWeightsAndNoUnit) {
    frmContainerProfile& editor = Edit(0);
    EXPECT_EQ(editor.windowTitle(), "Case Profile");
    const std::pair<const char*, const char*> labels[] = {
        {"lblGrossWeight", "Gross Weight:"},
        {"lblTareWeight", "Tare Weight:"},
        {"lblNetWeight", "Net Weight:"},
        {"lblWeightUomId", "Unit of Measure:"},
        {"Label1", "Equivalent profile in alternate UOM:"}};
    for (const auto& [name, caption] : labels)
        EXPECT_EQ(Find<QLabel>(name)->text(), caption) << name;
    EXPECT_EQ(Find<QPushButton>("cmdOk")->text(), "OK");
    EXPECT_EQ(Find<QPushButton>("cmdCancel")->text(), "Cancel");
    EXPECT_EQ(Weights(), QStringList({"0.00", "0.00", "0.00"}));
    EXPECT_EQ(Items(Units()), QStringList({"KG Kilograms", "LB Pounds"}));
    // No unit chosen, and the equivalent list stays empty until one is.
    EXPECT_EQ(Units()->currentIndex(), -1);
    EXPECT_EQ(Alternates()->count(), 0);
    EXPECT_TRUE(Units()->isEnabled());
    EXPECT_TRUE(Alternates()->isEnabled());

    const char* order[] = {"txtGrossWeight", "txtTareWeight", "txtNetWeight", "cboWeightUomId",
                           "cboAlternate",   "cmdOk",         "cmdCancel"};
    Find<QWidget>(order[0])->setFocus(Qt::TabFocusReason);
    // Each control must hold the focus in turn before Tab moves on to the next one.
    for (const char* name : order) {
        EXPECT_EQ(QApplication::focusWidget(), Find<QWidget>(name)) << name;
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
}

// The equivalent list offers every other profile (not deleted) whose unit is not the chosen
// one: never the profile itself, never one in its own unit.
TEST_P(ContainerProfileScreen, TheEquivalentListOffersTheProfilesOfOtherUnits) {
    Edit(0);
    // Choosing KG offers the LB profiles; the deleted 290 LB profile is left out.
    Units()->setCurrentIndex(0);  // KG
    EXPECT_EQ(Items(Alternates()), QStringList({"None Specified", "G=204.83LB T=5.51LB N=199.32LB",
                                                "G=462.97LB T=22.05LB N=440.92LB"}));
    EXPECT_EQ(Alternates()->currentIndex(), 0);
    EXPECT_EQ(GetSelectedItemData(Alternates()), 0);
    Units()->setCurrentIndex(1);  // LB
    EXPECT_EQ(Items(Alternates()), QStringList({"None Specified", "G=92.91KG T=2.50KG N=90.41KG",
                                                "G=210.00KG T=10.00KG N=200.00KG"}));
    EXPECT_EQ(Alternates()->currentIndex(), 0);

    Edit(m_lb199);  // an LB profile without an equivalent
    EXPECT_EQ(Weights(), QStringList({"204.83", "5.51", "199.32"}));
    EXPECT_EQ(Units()->currentText(), "LB Pounds");
    EXPECT_EQ(Items(Alternates()), QStringList({"None Specified", "G=92.91KG T=2.50KG N=90.41KG",
                                                "G=210.00KG T=10.00KG N=200.00KG"}));
    // With KG chosen, the 199.32 LB profile being edited drops out, leaving only the 440.92 one.
    Units()->setCurrentIndex(0);  // KG: the other LB profile, not itself
    EXPECT_EQ(Items(Alternates()),
              QStringList({"None Specified", "G=462.97LB T=22.05LB N=440.92LB"}));
}

TEST_P(ContainerProfileScreen, KeysAndTheLonePoint) {
    Edit(0);
    // Letters, the second point and the minus are dropped as typed: "12a.5.6-" becomes "12.56".
    Enter("txtGrossWeight", "12a.5.6-");
    EXPECT_EQ(Text("txtGrossWeight"), "12.56");
    // "." into the emptied box reads "0." and the box keeps the focus.
    Box("txtTareWeight")->setFocus(Qt::MouseFocusReason);
    Type("txtTareWeight", ".");
    EXPECT_EQ(Text("txtTareWeight"), "0.");
    EXPECT_EQ(QApplication::focusWidget(), Box("txtTareWeight"));
    Type("txtTareWeight", "5");
    EXPECT_EQ(Text("txtTareWeight"), "0.5");
    QTest::keyClick(Box("txtTareWeight"), Qt::Key_Tab);
    // Leaving the tare box gives net 12.56 - 0.50 = 12.06.
    EXPECT_EQ(Weights(), QStringList({"12.56", "0.50", "12.06"}));
}

// Leaving gross or tare derives net; leaving net derives gross; tare is never derived.
TEST_P(ContainerProfileScreen, LeavingAWeightDerivesTheOther) {
    Edit(0);
    Enter("txtGrossWeight", "250");
    // Tare is still 0, so net equals gross.
    EXPECT_EQ(Weights(), QStringList({"250.00", "0.00", "250.00"}));
    Enter("txtTareWeight", "10");
    EXPECT_EQ(Weights(), QStringList({"250.00", "10.00", "240.00"}));
    Enter("txtNetWeight", "300");
    // Leaving net derives gross as net plus tare: 300 + 10 = 310.
    EXPECT_EQ(Weights(), QStringList({"310.00", "10.00", "300.00"}));
    Enter("txtTareWeight", "320.5");
    // Leaving tare derives net from the unchanged gross: 310 - 320.5 = -10.50.
    EXPECT_EQ(Weights(), QStringList({"310.00", "320.50", "-10.50"}));
    // The window losing the focus (another program, a popup) is no leaving.
    Box("txtGrossWeight")->setFocus(Qt::MouseFocusReason);
    Type("txtGrossWeight", "400");
    // A focus-out for ActiveWindowFocusReason: the box keeps "400" unformatted and nothing is
    // derived.
    QFocusEvent away(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    QApplication::sendEvent(Box("txtGrossWeight"), &away);
    EXPECT_EQ(Weights(), QStringList({"400", "320.50", "-10.50"}));
}

// Text that reaches a weight box without the key filter (pasted through its context menu):
// leaving the box empties it when it is no number, and the recalculation counts it as 0.
TEST_P(ContainerProfileScreen, PastedTextThatIsNoNumberIsEmptiedOnLeaving) {
    struct Case {
        const char* label;
        QString pasted;
        QStringList shown;  // gross, tare, net after leaving gross
    };
    const Case cases[] = {
        {"letters", "abc", {"", "2.00", "-2.00"}},
        {"letters and digits", "12 kg", {"", "2.00", "-2.00"}},
        {"a comma", "12,5", {"", "2.00", "-2.00"}},
        {"very long digits", QString(5000, u'9'), {"", "2.00", "-2.00"}},
        {"very long letters", QString(40000, u'x'), {"", "2.00", "-2.00"}},
        {"not UTF-8",
         QString::fromUtf8("\xc3\x28\xff"
                           "12"),
         {"", "2.00", "-2.00"}},
        {"three decimals", "12.345", {"12.35", "2.00", "10.35"}},
        {"an exponent", "1.5e2", {"150.00", "2.00", "148.00"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Edit(0);
        Enter("txtTareWeight", "2");
        QLineEdit* gross = Box("txtGrossWeight");
        gross->setFocus(Qt::MouseFocusReason);
        // insert bypasses the key filter, as a paste from the context menu would.
        gross->insert(c.pasted);
        QTest::keyClick(gross, Qt::Key_Tab);
        EXPECT_EQ(Weights(), c.shown);
    }
    // Ctrl+V is a typed key: a weight box drops it.
    Edit(0);
    QApplication::clipboard()->setText("abc");
    Box("txtGrossWeight")->setFocus(Qt::MouseFocusReason);
    QTest::keyClick(Box("txtGrossWeight"), Qt::Key_V, Qt::ControlModifier);
    // The box keeps its initial "0.00".
    EXPECT_EQ(Text("txtGrossWeight"), "0.00");
}

TEST_P(ContainerProfileScreen, CancelEscapeAndTheWindowCloseAnswerAsTheyShould) {
    // Placed as the answer beforehand, it survives only when closing the screen gives no answer.
    ScreenParms sentinel;
    sentinel.Text2 = "untouched";
    struct Case {
        const char* how;
        bool answers;
    };
    for (const Case c : {Case{"cmdCancel", true}, Case{"Escape", true}, Case{"close", false}}) {
        SCOPED_TRACE(c.how);
        frmContainerProfile& editor = Edit(0);
        Enter("txtGrossWeight", "20");
        PutScreenParms(sentinel, 0);
        if (QLatin1String(c.how) == "cmdCancel")
            Click("cmdCancel");
        else if (QLatin1String(c.how) == "Escape")
            QTest::keyClick(Box("txtTareWeight"), Qt::Key_Escape);
        else
            editor.close();
        EXPECT_FALSE(editor.isVisible());
        ScreenParms cancelled;
        cancelled.Result = kResultCancelled;
        // Cancel and Escape answer kResultCancelled; closing the window leaves the sentinel in
        // place.
        EXPECT_EQ(Answer(), c.answers ? cancelled : sentinel);
        EXPECT_EQ(Profiles(), 5);
    }
}

// Enter presses OK; a weight box that still has the focus is left first.
TEST_P(ContainerProfileScreen, EnterInAWeightBoxSavesWhatTheBoxesShowOnceLeft) {
    Edit(0);
    Units()->setCurrentIndex(0);
    Enter("txtGrossWeight", "250");
    Box("txtTareWeight")->setFocus(Qt::MouseFocusReason);
    Type("txtTareWeight", "10");
    // Return leaves the tare box first, so the net of 240 is derived before the save.
    QTest::keyClick(Box("txtTareWeight"), Qt::Key_Return);
    EXPECT_TRUE(MessageBox::shown().isEmpty()) << LastMessage().text.toStdString();
    ASSERT_EQ(Answer().Result, kResultConfirmed);
    EXPECT_EQ(Stored(Answer().ResultId),
              QStringList({"250", "10", "240", QString::number(m_kg), "N"}));
}

TEST_P(ContainerProfileScreen, TheUnitListCanBeFilledAnew) {
    frmContainerProfile& editor = Edit(m_lb199);
    db->Insert("unitofmeasure", "UomId", "UomCode, UomDescription, SortSequence",
               {"CT", "Cartons", 3});
    // Only 1 reloads the units here; 2 leaves the list at its two entries.
    editor.DynamicUpdate(2);  // not about units: nothing
    EXPECT_EQ(Units()->count(), 2);
    editor.DynamicUpdate(1);
    EXPECT_EQ(Items(Units()), QStringList({"KG Kilograms", "LB Pounds", "CT Cartons"}));
    EXPECT_EQ(Units()->currentText(), "LB Pounds");
    // The LB selection is kept, so the equivalents are None Specified and the two KG profiles; the
    // new CT unit has no profiles.
    EXPECT_EQ(Alternates()->count(), 3);
}

INSTANTIATE_ON_SQLITE(ContainerProfileScreen);

// --- Saving (on both engines) ----------------------------------------------------------------

class ContainerProfileSaving : public ContainerProfileTest {};

TEST_P(ContainerProfileSaving, ANegativeNetIsRefusedWithTheValidationMessage) {
    frmContainerProfile& editor = Edit(0);
    Units()->setCurrentIndex(0);
    Enter("txtGrossWeight", "5");
    Enter("txtTareWeight", "10");
    // Net 5 - 10 = -5.00, which the save refuses.
    EXPECT_EQ(Text("txtNetWeight"), "-5.00");
    Click("cmdOk");
    ASSERT_EQ(MessageBox::shown().size(), 1);
    const ShownMessage shown = LastMessage();
    EXPECT_EQ(shown.text, "Net Weight Must Be Greater Than Zero");
    EXPECT_EQ(shown.title, "Container Type Setup");
    EXPECT_EQ(shown.icon, MsgIcon::Exclamation);
    EXPECT_EQ(shown.buttons, MsgButtons::Ok);
    // The refusal keeps the editor open, saves nothing and answers nothing.
    EXPECT_TRUE(editor.isVisible());
    EXPECT_EQ(Profiles(), 5);
    EXPECT_EQ(Answer(), ScreenParms());

    // Several problems: one line each, CR LF between them.
    Edit(0);
    Click("cmdOk");
    EXPECT_EQ(LastMessage().text,
              "A Unit Of Measure Must Be Selected\r\nGross Weight Must Be Greater Than "
              "Zero\r\nNet Weight Must Be Greater Than Zero");
}

TEST_P(ContainerProfileSaving, OkSavesANewProfileAndItsEquivalent) {
    Edit(0);
    Enter("txtGrossWeight", "250.1");
    Enter("txtTareWeight", "10.03");
    Units()->setCurrentIndex(0);       // KG
    Alternates()->setCurrentIndex(1);  // 199.32 LB
    Click("cmdOk");
    EXPECT_TRUE(MessageBox::shown().isEmpty()) << LastMessage().text.toStdString();
    const ScreenParms answer = Answer();
    EXPECT_EQ(answer.Result, kResultConfirmed);
    ASSERT_GT(answer.ResultId, 0);
    EXPECT_EQ(Stored(answer.ResultId),
              QStringList({"250.1", "10.03", "240.07", QString::number(m_kg), "N"}));
    EXPECT_EQ(db->Scalar("SELECT COUNT(*) FROM containerprofile WHERE NetWeight = 240.07").toInt(),
              1);
    // The seeded conversion stays and a new one links the new profile to the 199.32 LB one.
    EXPECT_EQ(Conversions(),
              QStringList({QString::number(m_kg200) + '>' + QString::number(m_lb440),
                           QString::number(answer.ResultId) + '>' + QString::number(m_lb199)}));

    // The same weights in the same unit again: refused.
    Edit(0);
    // "250.10" is the same weight as the saved 250.1, so the save is refused as a duplicate.
    Enter("txtGrossWeight", "250.10");
    Enter("txtTareWeight", "10.03");
    Units()->setCurrentIndex(0);
    Click("cmdOk");
    EXPECT_EQ(LastMessage().text,
              "A Case Profile With These Weights Already Exists In This Unit Of Measure");
}

// A profile another names as its equivalent keeps its unit and equivalent; OK saves its
// weights only.
TEST_P(ContainerProfileSaving, AnEquivalentProfileOpensWithBothListsDisabled) {
    // The 440.92 LB profile is the target of the seeded conversion, which locks both lists.
    Edit(m_lb440);
    EXPECT_FALSE(Units()->isEnabled());
    EXPECT_FALSE(Alternates()->isEnabled());
    EXPECT_EQ(Units()->currentText(), "LB Pounds");
    EXPECT_EQ(Alternates()->currentText(), "G=210.00KG T=10.00KG N=200.00KG");
    Enter("txtGrossWeight", "463");
    // Only net is derived: 463 - 22.05 = 440.95.
    EXPECT_EQ(Weights(), QStringList({"463.00", "22.05", "440.95"}));
    Click("cmdOk");
    EXPECT_EQ(Answer().Result, kResultConfirmed);
    EXPECT_EQ(Answer().ResultId, m_lb440);
    EXPECT_EQ(Stored(m_lb440), QStringList({"463", "22.05", "440.95", QString::number(m_lb), "N"}));
    EXPECT_EQ(Conversions(),
              QStringList({QString::number(m_kg200) + '>' + QString::number(m_lb440)}));
}

TEST_P(ContainerProfileSaving, AProfileWithAnEquivalentChangesOrDropsIt) {
    // The 200 KG profile is the source of a conversion: its unit is locked but its equivalent can
    // change.
    Edit(m_kg200);
    EXPECT_FALSE(Units()->isEnabled());
    EXPECT_TRUE(Alternates()->isEnabled());
    EXPECT_EQ(Units()->currentText(), "KG Kilograms");
    EXPECT_EQ(Alternates()->currentText(), "G=462.97LB T=22.05LB N=440.92LB");
    Alternates()->setCurrentIndex(1);  // 199.32 LB
    Click("cmdOk");
    // The existing conversion row now points at 199.32 LB, and no second row is added.
    EXPECT_EQ(Conversions(),
              QStringList({QString::number(m_kg200) + '>' + QString::number(m_lb199)}));

    Edit(m_kg200);
    EXPECT_EQ(Alternates()->currentText(), "G=204.83LB T=5.51LB N=199.32LB");
    Alternates()->setCurrentIndex(0);  // None Specified
    Click("cmdOk");
    EXPECT_EQ(Answer().Result, kResultConfirmed);
    // None Specified removes the conversion row and leaves the profile's own values as they were.
    EXPECT_EQ(Conversions(), QStringList());
    EXPECT_EQ(Stored(m_kg200), QStringList({"210", "10", "200", QString::number(m_kg), "N"}));

    // Without an equivalent now: both lists open enabled, "None Specified" chosen.
    Edit(m_kg200);
    EXPECT_TRUE(Units()->isEnabled());
    EXPECT_EQ(Alternates()->currentIndex(), 0);
    Click("cmdOk");
    EXPECT_EQ(Conversions(), QStringList());
}

INSTANTIATE_ON_BOTH_ENGINES(ContainerProfileSaving);

}  // namespace
