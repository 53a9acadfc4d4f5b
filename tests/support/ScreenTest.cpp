/*
 * Drives Qt screens as an operator would for tests that run on both database engines. One screen
 * at a time lives in a function-local owner: Show fills it, the Find and Click helpers read it,
 * and TearDown empties it before the database goes. SetUp resets program state, opens the
 * database, optionally fills the demo plant and then calls Arrange. TearDown deletes the screen
 * first, then resets state, then closes the database. A missing control or row both records a
 * failure and throws, so the test ends instead of going on with a null pointer.
 */
#include "ScreenTest.h"

#include "Beep.h"
#include "CRegAPI.h"
#include "DemoPlant.h"
#include "FormServices.h"
#include "LoginProcedure.h"
#include "LoginSettings.h"
#include "MultiColumnList.h"
#include "SeamRegistry.h"
#include "Session.h"
#include "User.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTest>

#include <stdexcept>

namespace {

// It is a static so the static helpers reach it without a fixture instance. Assigning a new screen
// deletes the old one.
std::unique_ptr<QWidget>& Screen() {
    static std::unique_ptr<QWidget> screen;
    return screen;
}

}  // namespace

// The whole folder holding the settings store file is removed, not just the file. Unsaved settings
// kept in memory are then dropped too, so neither copy reaches the next test.
void ResetScreenState() {
    SeamRegistry::ResetAll();
    Session::instance().Reset();
    QDir(QFileInfo(CRegAPI::StoreFilePath()).absolutePath()).removeRecursively();
    ForgetUnsavedSettings();
}

// The reset runs before the base SetUp so state is clean even for a skipped test. IsSkipped is
// checked afterwards because GTEST_SKIP inside the base SetUp only returns from that function.
// Arrange comes last so it sees the filled demo plant and a reset state.
void ScreenTest::SetUp() {
    ResetScreenState();
    EngineTest::SetUp();
    if (IsSkipped())
        return;
    MessageBox::setTestMode(true);
    // This is the baseline that Beeps subtracts.
    m_beepsAtStart = Platform::beepCount();
    if (m_withDemoPlant) {
        DemoPlant::Fill(db->Admin(),
                        {qEnvironmentVariable("TOLVANE_SOURCE_DIR") + QStringLiteral("/labels"),
                         db->Name(), QString()});
    }
    Arrange();
}

void ScreenTest::TearDown() {
    // The screen is deleted while the Session and the database still exist.
    Screen().reset();
    ResetScreenState();  // the Session's user record goes before the database
    EngineTest::TearDown();
}

void ScreenTest::Show(std::unique_ptr<QWidget> screen, QSize size) {
    Screen() = std::move(screen);
    QWidget* shown = Screen().get();
    // The default QSize() is invalid, so the screen keeps its own size unless a size is given.
    if (size.isValid())
        shown->resize(size);
    shown->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(shown));
}

ScreenParms ScreenTest::Answer() {
    ScreenParms answer;
    GetScreenParms(answer, 0);
    return answer;
}

QWidget* ScreenTest::OpenScreen() {
    return Screen().get();
}

// Returns false when the window did not become active within QTest's default timeout; callers must
// check the result.
bool ScreenTest::Activate(QWidget* window) {
    QApplication::setActiveWindow(window);
    return QTest::qWaitForWindowActive(window);
}

void ScreenTest::ControlMissing(const QWidget* screen, const char* name, const char* type) {
    // The message names the screen's class, or says that nothing was opened when the screen is
    // null.
    const std::string where =
        screen ? screen->metaObject()->className() : std::string("no screen (nothing opened)");
    const std::string message = std::string("no ") + type + " named " + name + " in " + where;
    ADD_FAILURE() << message;
    // Ends the test here, also from inside a helper, instead of using a null control.
    throw std::logic_error(message);
}

void ScreenTest::Click(QWidget* screen, const char* button) {
    QTest::mouseClick(Find<QAbstractButton>(screen, button), Qt::LeftButton);
}

void ScreenTest::Click(const char* button) {
    Click(OpenScreen(), button);
}

void ScreenTest::Type(QWidget* screen, const char* box, const QString& text) {
    QTest::keyClicks(Find<QWidget>(screen, box), text);
}

void ScreenTest::Type(const char* box, const QString& text) {
    Type(OpenScreen(), box, text);
}

namespace {

// The centre of a row in the list's viewport, the row scrolled into view first.
QPoint RowCentre(MultiColumnList* list, int row) {
    // topLevelItem gives null for a row outside the list, for example row 5 of a 3-row list.
    QTreeWidgetItem* item = list->topLevelItem(row);
    if (!item) {
        ADD_FAILURE() << "no row " << row << " in " << list->objectName().toStdString() << " ("
                      << list->RowCount() << " rows)";
        throw std::logic_error("no such row");
    }
    // The list scrolls first, because a row out of view has a rectangle outside the viewport and
    // the click would miss it.
    list->scrollToItem(item);
    return list->visualItemRect(item).center();
}

}  // namespace

void ScreenTest::ClickRow(MultiColumnList* list, int row) {
    // The point is in viewport coordinates and the click carries no keyboard modifiers.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, RowCentre(list, row));
}

void ScreenTest::DoubleClickRow(MultiColumnList* list, int row) {
    // As the mouse sends it: press and release, then the double-click and its release.
    const QPoint centre = RowCentre(list, row);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, centre);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, centre);
    QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, centre);
}

// Each row contributes one text in row order, so an empty list gives an empty list of texts.
QStringList ScreenTest::Column(MultiColumnList* list, int column) {
    QStringList texts;
    for (int row = 0; row < list->RowCount(); ++row)
        texts << list->CellText(row, column);
    return texts;
}

void ScreenTest::AnswerNext(MsgAnswer answer) {
    MessageBox::setNextAnswer(answer);
}

ShownMessage ScreenTest::LastMessage() {
    const QList<ShownMessage> shown = MessageBox::shown();
    if (shown.isEmpty()) {
        ADD_FAILURE() << "no message box was shown";
        // After the failure a default ShownMessage is returned, so the test carries on.
        return {};
    }
    return shown.last();
}

int ScreenTest::AddUser(const QString& name, const QStringList& rights,
                        const QString& administrator) const {
    const int userId = db->Insert(QStringLiteral("users"), QStringLiteral("UserId"),
                                  QStringLiteral("UserName, AdministratorFlag, ActiveFlag"),
                                  {name, administrator, QStringLiteral("Y")});
    for (const QString& right : rights) {
        // An existing right is reused and only an unknown name is inserted. A name given twice
        // therefore gives one rights row and two userrights rows.
        const QVariant known =
            db->Scalar(QStringLiteral("SELECT RightId FROM rights WHERE RightName = ?"), {right});
        const int rightId = known.isValid()
                                ? known.toInt()
                                : db->Insert(QStringLiteral("rights"), QStringLiteral("RightId"),
                                             QStringLiteral("RightName"), {right});
        db->Insert(QStringLiteral("userrights"), QStringLiteral("UserRightId"),
                   QStringLiteral("UserId, RightId"), {userId, rightId});
    }
    return userId;
}

User& ScreenTest::LogIn(const QString& name) {
    User& user = Session::instance().ReplaceUser();
    user.LoadWhere(UserCriteria(name));
    // This is EXPECT, not ASSERT, so the user is still returned, at end of set, when the name is
    // missing.
    EXPECT_FALSE(user.EndOfSet()) << "no application user " << name.toStdString();
    return user;
}

int ScreenTest::Beeps() const {
    // For example, a counter of 7 at SetUp and 9 now gives 2.
    return Platform::beepCount() - m_beepsAtStart;
}
