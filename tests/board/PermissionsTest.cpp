/*
 * Checks the permission rules against a rights table holding a single right. HasPermission decides
 * for one user and one right. RightOfControl ties a control's name prefix and caption to a right.
 * SecurityBinding applies both of these to every command on a screen. Fixture tests seed the table
 * in Arrange, add users through AddUser and load them with User::LoadWhere. They then inspect the
 * enabled states and MessageBox::shown(). BindSecurityToControls must run before EnforceSecurity
 * and Denied, which work on what the binding collected.
 */
#include <gtest/gtest.h>

#include "MessageBox.h"
#include "Permissions.h"
#include "ScreenTest.h"
#include "User.h"

#include <QAction>
#include <QPushButton>
#include <QWidget>

#include <memory>

namespace {

// The only row the rights table holds in these tests; a case that names any other right takes the
// unknown-right path.
const QString kRight = QStringLiteral("Can Update Grade Cases");

class PermissionsTest : public ScreenTest {
protected:
    void Arrange() override {
        // Seeds kRight so AddUser can grant it by name; the unknown-right test deletes this row
        // again so that even kRight cannot be checked.
        db->Insert(QStringLiteral("rights"), QStringLiteral("RightId"), QStringLiteral("RightName"),
                   {kRight});
    }

    // An application user, loaded as the login loads it.
    std::unique_ptr<User> MakeUser(const QString& name, const QString& administrator,
                                   bool holdsRight) {
        // With holdsRight false an empty rights list is passed, so such a user differs from a
        // holder only in the administrator flag.
        const int userId =
            AddUser(name, holdsRight ? QStringList{kRight} : QStringList{}, administrator);
        auto user = std::make_unique<User>();
        // Selecting by the numeric id loads exactly the row just added, with the administrator
        // letter as stored, for example a lower-case 'y'.
        user->LoadWhere(QStringLiteral("UserId = ") + QString::number(userId));
        return user;
    }
};

// Only an upper-case 'Y' counts as administrator, and it grants any right, even one the database
// does not know. Any other user needs the right itself. For such a user an unknown right gives
// false plus exactly one Stop message.
TEST_P(PermissionsTest, WhoHoldsARight) {
    struct Case {
        const char* label;
        const char* administrator;
        bool holdsRight;
        const char* right;
        bool expected;
        bool message;
    };
    const Case cases[] = {
        {"administrator", "Y", false, "Can Update Grade Cases", true, false},
        {"administrator, right unknown to the database", "Y", false, "No Such Right", true, false},
        {"lower-case y is no administrator", "y", false, "Can Update Grade Cases", false, false},
        {"lower-case y with the right", "y", true, "Can Update Grade Cases", true, false},
        {"user with the right", "N", true, "Can Update Grade Cases", true, false},
        {"user without the right", "N", false, "Can Update Grade Cases", false, false},
        {"right unknown to the database", "N", true, "No Such Right", false, true},
    };
    // n numbers the users user1, user2, … so each case inserts a distinct name into the same
    // database.
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Cleared per case so the message check sees only what this case's HasPermission call
        // showed.
        MessageBox::clearShown();
        auto user = MakeUser(QStringLiteral("user%1").arg(++n), c.administrator, c.holdsRight);
        EXPECT_EQ(HasPermission(user.get(), QString::fromLatin1(c.right)), c.expected);
        if (c.message) {
            // ASSERT rather than EXPECT so first() is never called on an empty list.
            ASSERT_EQ(MessageBox::shown().size(), 1);
            const ShownMessage shown = MessageBox::shown().first();
            EXPECT_EQ(shown.text, "Invalid Permission Check: No Such Right. Contact Support.");
            EXPECT_EQ(shown.title, "Tolvane");
            EXPECT_EQ(shown.icon, MsgIcon::Stop);
            EXPECT_EQ(shown.buttons, MsgButtons::Ok);
        } else {
            EXPECT_TRUE(MessageBox::shown().isEmpty());
        }
    }
}

TEST_P(PermissionsTest, NoUserHoldsNoRight) {
    // A null user gives false and shows no message.
    EXPECT_FALSE(HasPermission(nullptr, kRight));
    EXPECT_TRUE(MessageBox::shown().isEmpty());
}

// A control maps to kRight only with the prefix cmd or mnu, in that exact case. Its caption must
// equal Update once the ampersand accelerator mark is removed, so "Up&date" still matches. The
// rest of the name is ignored, as cmdSave shows. Every other combination maps to an empty QString.
TEST(RightOfControl, BindingByNamePrefixAndCaption) {
    struct Case {
        const char* name;
        const char* caption;
        bool bound;
    };
    const Case cases[] = {
        {"cmdUpdate", "Update", true},        {"cmdUpdate", "&Update", true},
        {"cmdSave", "Up&date", true},         {"mnuUpdate", "&Update", true},
        {"cmdUpdate", "Update Cases", false},  // more words
        {"cmdUpdate", "update", false},        // caption case counts
        {"cmdUpdate", " Update", false},      {"CmdUpdate", "Update", false},  // prefix case counts
        {"txtUpdate", "Update", false},       {"cboUpdate", "Update", false},
        {"lblUpdate", "Update", false},       {"cmdUpdate", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " / " + c.caption);
        // No database is touched here: the mapping depends on the two strings alone.
        EXPECT_EQ(RightOfControl(c.name, c.caption), c.bound ? kRight : QString());
    }
}

// A screen with guarded and unguarded commands.
struct GuardedScreen {
    // Every control is parented to screen, so the binding can find it among the screen's children.
    // The screen also deletes them. cmdUpdate and mnuUpdate match the Update rule; cmdUpdateAll
    // has an extra word and cmdClose another caption.
    GuardedScreen() {
        auto add = [this](const char* name, const char* caption) {
            auto* button = new QPushButton(QString::fromLatin1(caption), &screen);
            button->setObjectName(QString::fromLatin1(name));
            return button;
        };
        update = add("cmdUpdate", "&Update");
        updateAll = add("cmdUpdateAll", "Update All");
        close = add("cmdClose", "&Close");
        // A QAction rather than a widget, which shows that the binding works on QObjects in
        // general; Denied returns QObject pointers.
        menuUpdate = new QAction(QStringLiteral("Update"), &screen);
        menuUpdate->setObjectName(QStringLiteral("mnuUpdate"));
    }
    QWidget screen;
    QPushButton* update;
    QPushButton* updateAll;
    QPushButton* close;
    QAction* menuUpdate;
};

// A clerk without the right: the binding must turn a denied control off again whenever
// EnforceSecurity runs, while unbound controls keep the state the screen gave them.
TEST_P(PermissionsTest, DeniedCommandsStayDisabledWhateverEnablesThem) {
    auto user = MakeUser(QStringLiteral("clerk"), QStringLiteral("N"), false);
    GuardedScreen s;
    SecurityBinding security;
    security.BindSecurityToControls(&s.screen, user.get());

    // Exactly the two controls matching the Update rule, in the order listed here; cmdUpdateAll
    // and cmdClose are not bound.
    EXPECT_EQ(security.Denied(), (QList<QObject*>{s.update, s.menuUpdate}));
    s.update->setEnabled(true);  // the screen's own command update would enable it
    s.updateAll->setEnabled(true);
    security.EnforceSecurity();
    EXPECT_FALSE(s.update->isEnabled());
    EXPECT_FALSE(s.menuUpdate->isEnabled());
    EXPECT_TRUE(s.updateAll->isEnabled());
    EXPECT_TRUE(s.close->isEnabled());

    // It never enables anything.
    s.close->setEnabled(false);
    // cmdClose is bound to no right, so the state the screen set for it is left alone.
    security.EnforceSecurity();
    EXPECT_FALSE(s.close->isEnabled());
}

TEST_P(PermissionsTest, HoldersAndAdministratorsHaveNothingDenied) {
    // Runs the same checks for a holder of the right and for an administrator without it.
    for (const auto& [name, administrator, holds] :
         {std::tuple{"holder", "N", true}, std::tuple{"admin", "Y", false}}) {
        auto user = MakeUser(name, administrator, holds);
        GuardedScreen s;
        SecurityBinding security;
        security.BindSecurityToControls(&s.screen, user.get());
        security.EnforceSecurity();
        // With nothing denied, cmdUpdate keeps the enabled state a new QPushButton starts with.
        EXPECT_TRUE(security.Denied().isEmpty());
        EXPECT_TRUE(s.update->isEnabled());
    }
}

TEST_P(PermissionsTest, ARightTheDatabaseCannotCheckIsReportedOncePerBoundControlAndDenied) {
    // Emptying the rights table makes kRight unknown to the database, so checking it shows the
    // Invalid Permission Check message.
    db->Exec(QStringLiteral("DELETE FROM rights"));
    auto user = MakeUser(QStringLiteral("clerk"), QStringLiteral("N"), false);
    QWidget screen;
    auto* update = new QPushButton(QStringLiteral("&Update"), &screen);
    update->setObjectName(QStringLiteral("cmdUpdate"));
    SecurityBinding security;

    security.BindSecurityToControls(&screen, user.get());
    security.EnforceSecurity();

    // One message, although both BindSecurityToControls and EnforceSecurity ran.
    ASSERT_EQ(MessageBox::shown().size(), 1);
    EXPECT_EQ(MessageBox::shown().first().text,
              "Invalid Permission Check: Can Update Grade Cases. Contact Support.");
    EXPECT_FALSE(update->isEnabled());
    // Enforcing again asks nothing more.
    security.EnforceSecurity();
    // The answer is kept, so a second enforcement asks nothing again and the control stays
    // disabled.
    EXPECT_EQ(MessageBox::shown().size(), 1);
}

TEST_P(PermissionsTest, ABindingOutlivesADeletedControl) {
    auto user = MakeUser(QStringLiteral("clerk"), QStringLiteral("N"), false);
    GuardedScreen s;
    SecurityBinding security;
    security.BindSecurityToControls(&s.screen, user.get());
    // The button is deleted after binding. It then no longer appears in Denied, and
    // EnforceSecurity still runs over the menu action.
    delete s.update;
    security.EnforceSecurity();
    EXPECT_EQ(security.Denied(), QList<QObject*>{s.menuUpdate});
}

// Instantiates each TEST_P above once for each of the two engines the macro covers.
INSTANTIATE_ON_BOTH_ENGINES(PermissionsTest);

}  // namespace
