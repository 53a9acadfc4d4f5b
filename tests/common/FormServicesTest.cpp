/*
 * Exercises the shared form helpers under a running QApplication: the nesting busy-pointer counter
 * and its scope guard, a small fixed table of screen parameter records, item-data lookups over
 * four kinds of list widget, the focus and key filters installed on line edits, and window
 * centring, raising and the default printer lookup. The helpers keep process-wide state: the busy
 * count, the override cursor, the parameter table, the remembered focus box, the clipboard and the
 * test printer list. Each test therefore resets that state or restores it, so its counts start
 * where it expects. The input tests run inside a shown, active window so that real focus and key
 * events reach the filters.
 */
#include "FormServices.h"
#include "MultiColumnCombo.h"
#include "MultiColumnList.h"
#include "Printers.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QScreen>
#include <QTest>
#include <QVBoxLayout>

#include <functional>
#include <memory>
#include <stdexcept>

namespace {

// Reports busy only when an override cursor exists and its shape is the wait cursor; with no
// override cursor at all the answer is false, not a crash.
bool PointerIsBusy() {
    const QCursor* cursor = QApplication::overrideCursor();
    return cursor && cursor->shape() == Qt::WaitCursor;
}

TEST(BusyPointer, NestsAndNeverGoesBelowZero) {
    // Drains any busy count an earlier test left open, one EndBusy per level, so the counts below
    // start from zero.
    while (BusyCount() > 0)
        EndBusy();
    BeginBusy();
    BeginBusy();
    EndBusy();
    // Two begins and one end leave one level open, and the pointer stays busy while any level is
    // open.
    EXPECT_EQ(BusyCount(), 1);
    EXPECT_TRUE(PointerIsBusy());
    EndBusy();
    EXPECT_EQ(BusyCount(), 0);
    EXPECT_FALSE(PointerIsBusy());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    // A third EndBusy with the count already at zero checks that the counter stops at zero instead
    // of going negative, and that it still leaves no override cursor.
    EndBusy();
    EXPECT_EQ(BusyCount(), 0);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    // An unmatched EndBusy also restores a pointer someone else left busy.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    EndBusy();
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST(BusyPointer, AScopeEndsItsBusyOnceWhateverLeavesIt) {
    while (BusyCount() > 0)
        EndBusy();
    {
        BusyScope outer;
        try {
            // The throw unwinds this scope, so inner's destructor ends its level before the catch
            // runs; the count is back to 1 on the next check.
            BusyScope inner;
            EXPECT_EQ(BusyCount(), 2);
            throw std::runtime_error("a step failed");
        } catch (const std::runtime_error&) {
        }
        EXPECT_EQ(BusyCount(), 1);
        // Release ends outer's span early, so its destructor at the closing brace must end
        // nothing; if it ended a level it would swallow the BeginBusy below.
        outer.Release();
        EXPECT_EQ(BusyCount(), 0);
        EXPECT_FALSE(PointerIsBusy());
        BeginBusy();  // somebody else's busy span must survive the released scope's end
    }
    // The one open level is the BeginBusy made after Release, which shows the released scope's
    // destructor left it alone; the EndBusy returns the count to zero for later tests.
    EXPECT_EQ(BusyCount(), 1);
    EndBusy();
}

// Sets every field to a non-default value, including a negative id and text with a quote,
// semicolon and wildcard characters, so any field that is lost or altered fails an equality check.
ScreenParms FilledParms() {
    ScreenParms parms;
    parms.Reserved = 9;
    parms.Id1 = 1;
    parms.Id2 = -2;
    parms.Id3 = 3;
    parms.Id4 = 4;
    parms.Id5 = 5;
    parms.Text1 = QStringLiteral("RESTRICTED");
    parms.Text2 = QStringLiteral("O'Brien; --%_");
    parms.Text3 = QStringLiteral("three");
    parms.Text4 = QStringLiteral("four");
    parms.Result = 2;
    parms.ResultId = 77;
    return parms;
}

TEST(ScreenParmsTable, EntriesAreCopiedInAndOutByValue) {
    ResetScreenParmsTable();
    ScreenParms parms = FilledParms();
    PutScreenParms(parms, 3);
    // Changing the caller's record after the put must not reach the table, so the entry holds its
    // own copy.
    parms.Text1 = QStringLiteral("changed after the put");

    ScreenParms read;
    GetScreenParms(read, 3);
    EXPECT_EQ(read, FilledParms());
    // With no entry argument the read comes from the default entry, which the reset left equal to
    // a default-constructed record.
    GetScreenParms(read);  // entry 0 untouched
    EXPECT_EQ(read, ScreenParms{});

    PutScreenParms(FilledParms());  // default entry 0
    GetScreenParms(read, 0);
    EXPECT_EQ(read.ResultId, 77);

    // ClearScreenParms resets the record in place, so numbers read 0 and strings read empty.
    ClearScreenParms(read);
    EXPECT_EQ(read, ScreenParms{});
    EXPECT_EQ(read.Result, 0);
    EXPECT_TRUE(read.Text4.isEmpty());
}

TEST(ScreenParmsTable, EntriesOutsideTheTableAreIgnored) {
    ResetScreenParmsTable();
    // For the loop below to pass, puts at 4 and at -1 must change no entry in range, so 4 lies
    // outside the table.
    PutScreenParms(FilledParms(), 4);
    PutScreenParms(FilledParms(), -1);
    for (int entry = 0; entry < kScreenParmsEntries; ++entry) {
        // Each read starts filled, so a get that did nothing would leave non-default values;
        // passing shows that an in-range get overwrites every field.
        ScreenParms read = FilledParms();
        GetScreenParms(read, entry);
        EXPECT_EQ(read, ScreenParms{}) << entry;
    }
    ScreenParms read = FilledParms();
    // A get at an entry outside the table still returns a default record and does not leave the
    // caller's filled record as it was.
    GetScreenParms(read, 7);
    EXPECT_EQ(read, ScreenParms{});
}

// The four kinds of list the item-data helpers serve, behind one small interface.
struct ListKind {
    const char* name;
    // Creates a fresh, empty widget of this kind, owned by the caller.
    std::function<std::unique_ptr<QWidget>()> make;
    // Appends a row with the given text and stores the int as that row's item data, each kind
    // through its own API.
    std::function<void(QWidget*, const QString&, int)> addRow;
    // Makes the given row current; the test passes -1 to ask for no row.
    std::function<void(QWidget*, int)> select;
    std::function<int(QWidget*)> currentRow;  // -2: the kind has no current row
};

// Each entry casts the QWidget back to its own type, so make and the three callbacks in one entry
// must all name the same widget class.
const ListKind kListKinds[] = {
    {"MultiColumnList", [] { return std::make_unique<MultiColumnList>(); },
     [](QWidget* w, const QString& text, int data) {
         auto* list = static_cast<MultiColumnList*>(w);
         list->SetRowItemData(list->AddRow(text), data);
     },
     [](QWidget* w, int row) { static_cast<MultiColumnList*>(w)->SelectRow(row); },
     [](QWidget* w) { return static_cast<MultiColumnList*>(w)->CurrentRow(); }},
    {"MultiColumnCombo", [] { return std::make_unique<MultiColumnCombo>(); },
     [](QWidget* w, const QString& text, int data) {
         auto* combo = static_cast<MultiColumnCombo*>(w);
         combo->SetRowItemData(combo->AddRow(text), data);
     },
     [](QWidget* w, int row) { static_cast<MultiColumnCombo*>(w)->SelectRow(row); },
     [](QWidget* w) { return static_cast<MultiColumnCombo*>(w)->CurrentRow(); }},
    {"QListWidget", [] { return std::make_unique<QListWidget>(); },
     [](QWidget* w, const QString& text, int data) {
         // Constructing the item with its list as parent appends it to that list, which then owns
         // it; the int is stored under Qt::UserRole.
         auto* item = new QListWidgetItem(text, static_cast<QListWidget*>(w));
         item->setData(Qt::UserRole, data);
     },
     [](QWidget* w, int row) { static_cast<QListWidget*>(w)->setCurrentRow(row); },
     [](QWidget*) { return -2; }},
    {"QComboBox", [] { return std::make_unique<QComboBox>(); },
     [](QWidget* w, const QString& text, int data) {
         // addItem stores the int as the item's user data, where the helpers look for it.
         static_cast<QComboBox*>(w)->addItem(text, data);
     },
     [](QWidget* w, int row) { static_cast<QComboBox*>(w)->setCurrentIndex(row); },
     [](QWidget*) { return -2; }},
};

TEST(ItemData, SelectedItemDataAndFindingARowByItsData) {
    for (const ListKind& kind : kListKinds) {
        SCOPED_TRACE(kind.name);
        auto list = kind.make();
        // On an empty widget both helpers give -1, the same value they use for "no selection" and
        // "not found".
        EXPECT_EQ(GetSelectedItemData(list.get()), -1);
        EXPECT_EQ(FindItemDataIndex(list.get(), 10), -1);  // empty list

        kind.addRow(list.get(), QStringLiteral("first\tA"), 10);
        // Row 1 stores -1 as its data, so selecting it can't be told apart from selecting nothing;
        // rows 0 and 2 share 10 to show which match FindItemDataIndex returns.
        kind.addRow(list.get(), QStringLiteral("second\tB"), -1);
        kind.addRow(list.get(), QStringLiteral("third\tC"), 10);
        kind.select(list.get(), -1);
        EXPECT_EQ(GetSelectedItemData(list.get()), -1);  // nothing selected

        kind.select(list.get(), 1);
        EXPECT_EQ(GetSelectedItemData(list.get()), -1);  // selected row holding -1
        kind.select(list.get(), 2);
        EXPECT_EQ(GetSelectedItemData(list.get()), 10);
        // Only the multi-column kinds report a current row; the Qt kinds return -2, so these
        // checks are skipped for them.
        if (kind.currentRow(list.get()) != -2) {
            EXPECT_EQ(kind.currentRow(list.get()), 2);
        }

        // FindItemDataIndex returns the lowest matching row and, for the multi-column kinds, makes
        // that row current, as the check below shows.
        EXPECT_EQ(FindItemDataIndex(list.get(), 10), 0);  // the first of two
        if (kind.currentRow(list.get()) != -2) {
            EXPECT_EQ(kind.currentRow(list.get()), 0);
        }
        EXPECT_EQ(FindItemDataIndex(list.get(), -1), 1);
        // The match at row 1 would make row 1 current, yet after this failed search the current
        // row is 2, so a search does not keep the selection an earlier one made.
        EXPECT_EQ(FindItemDataIndex(list.get(), 99), -1);
        if (kind.currentRow(list.get()) != -2) {
            EXPECT_EQ(kind.currentRow(list.get()), 2);  // left on the last row
        }
    }
    // A widget of none of the four kinds, and a null pointer, both give -1 rather than failing.
    QLabel other;
    EXPECT_EQ(GetSelectedItemData(&other), -1);
    EXPECT_EQ(FindItemDataIndex(&other, 0), -1);
    EXPECT_EQ(GetSelectedItemData(nullptr), -1);
}

// Types text the way a keyboard does: one key press per character (also non-ASCII ones).
void TypeText(QWidget* box, const QString& text) {
    // Characters below 128 go through keyClick with their Latin-1 code, so the event has a key
    // code; other characters go as Key_unknown events that carry the character only as text.
    for (const QChar ch : text) {
        if (ch.unicode() < 128)
            QTest::keyClick(box, ch.toLatin1());
        else
            QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    }
}

// A shown window with text boxes, active so that focus and keys reach them.
class InputHelpers : public ::testing::Test {
protected:
    void SetUp() override {
        // Clears the box that SelectAllOnFocus remembers, so RememberedFocusBox can't still report
        // a box from an earlier test.
        ForgetFocusBox();
        m_window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(m_window.get());
        m_other = new QLineEdit(m_window.get());
        m_box = new QLineEdit(m_window.get());
        layout->addWidget(m_other);
        layout->addWidget(m_box);
        m_window->show();
        // Focus and key events reach only the active window, so the fixture stops the test at once
        // if the window never becomes active.
        QApplication::setActiveWindow(m_window.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_window.get()));
        // Focus starts on m_other, so the first Focus(m_box) is a real focus change that sets off
        // the focus-in handling.
        m_other->setFocus();
    }

    void Focus(QLineEdit* box) {
        // TabFocusReason makes the change look like the operator tabbing in; the assertion stops
        // the test if focus did not move.
        box->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(box->hasFocus());
    }

    // The window owns both line edits through Qt parenting, so deleting the window deletes them.
    std::unique_ptr<QWidget> m_window;
    QLineEdit* m_other = nullptr;
    QLineEdit* m_box = nullptr;
};

TEST_F(InputHelpers, SelectAllOnFocusPadsAnEmptyBoxWithSelectedBlanks) {
    InstallSelectAllOnFocus(m_box);
    Focus(m_box);
    // An empty box is padded with six blanks, all selected, so the first key typed replaces them.
    EXPECT_EQ(m_box->text(), QString(6, u' '));
    EXPECT_EQ(m_box->selectedText(), QString(6, u' '));
    EXPECT_EQ(RememberedFocusBox(), m_box);

    Focus(m_other);
    m_box->clear();
    // With a maximum length of 1 the padding shrinks to one blank, so the pad never exceeds the
    // box's maximum length.
    m_box->setMaxLength(1);
    Focus(m_box);
    EXPECT_EQ(m_box->text(), QStringLiteral(" "));
    EXPECT_EQ(m_box->selectedText(), QStringLiteral(" "));

    Focus(m_other);
    // 32767 is QLineEdit's default maximum length; a box that already has text keeps it unchanged
    // and gets it all selected.
    m_box->setMaxLength(32767);
    m_box->setText(QStringLiteral("O'Brien %_"));
    Focus(m_box);
    EXPECT_EQ(m_box->text(), QStringLiteral("O'Brien %_"));
    EXPECT_EQ(m_box->selectedText(), QStringLiteral("O'Brien %_"));
}

TEST_F(InputHelpers, AMouseClickIntoTheBoxKeepsItsTextSelected) {
    InstallSelectAllOnFocus(m_box);
    m_box->setText(QStringLiteral("Pack2"));
    // The click lands inside the text, where a plain press would place the caret and drop the
    // selection the focus-in made.
    QTest::mouseClick(m_box, Qt::LeftButton, Qt::NoModifier, QPoint(5, m_box->height() / 2));
    ASSERT_TRUE(m_box->hasFocus());
    EXPECT_EQ(m_box->selectedText(), QStringLiteral("Pack2"));
}

struct TypingCase {
    const char* name;
    // A combination of kf flags, passed as is to InstallKeyFilter.
    int options;
    int maxLength;  // 0: none
    const char* initial;
    bool focusFirst;  // SelectAllOnFocus runs before typing
    int selectFrom;   // -1: nothing selected, caret at the end; -2: as the focus left it
    int selectLength;
    QList<QVariant> keys;  // QString: typed text; int: a Qt::Key
    // The box's whole text once every key has been sent.
    const char* expected;
};

TEST_F(InputHelpers, KeyFilterAsOperatorsTypeIt) {
    // Worked examples: "12.5" plus ".6" gives "12.56" because the point is dropped while the text
    // already has one, yet over a selection the point passes even into "1..5"; with kfMinus, "-"
    // clears "12" and then 5 gives "-5"; with the focus helper and the caret at the end, " 12 " is
    // trimmed before 3 goes in, giving "123".
    const TypingCase cases[] = {
        {"padded box takes the first digit",
         kfDigits,
         0,
         "",
         true,
         -2,
         0,
         {QStringLiteral("5")},
         "5"},
        {"maximum length one pads one blank",
         kfDigits,
         1,
         "",
         true,
         -2,
         0,
         {QStringLiteral("2")},
         "2"},
        {"digits only drop letters blank point minus",
         kfDigits,
         0,
         "",
         false,
         -1,
         0,
         {QStringLiteral("a .-5x9")},
         "59"},
        {"backspace always passes",
         kfDigits,
         0,
         "123",
         false,
         -1,
         0,
         {int(Qt::Key_Backspace)},
         "12"},
        {"second point dropped when nothing selected",
         kfDigits | kfDecimalPoint,
         0,
         "12.5",
         false,
         -1,
         0,
         {QStringLiteral(".6")},
         "12.56"},
        {"point passes over a selection",
         kfDigits | kfDecimalPoint,
         0,
         "12.5",
         false,
         1,
         1,
         {QStringLiteral(".")},
         "1..5"},
        {"point passes over a selection outside the point",
         kfDigits | kfDecimalPoint,
         0,
         "12.5",
         false,
         0,
         1,
         {QStringLiteral(".")},
         ".2.5"},
        {"first point passes",
         kfDigits | kfDecimalPoint,
         0,
         "12",
         false,
         -1,
         0,
         {QStringLiteral(".5")},
         "12.5"},
        {"any key upper-cased",
         kfAnyKey | kfUpperCase,
         0,
         "",
         false,
         -1,
         0,
         {QStringLiteral("a b-1")},
         "A B-1"},
        {"any key clears a blank text first",
         kfAnyKey,
         0,
         "   ",
         false,
         -1,
         0,
         {QStringLiteral("x")},
         "x"},
        {"any key without blanks",
         kfAnyKey | kfNoBlank,
         0,
         "",
         false,
         -1,
         0,
         {QStringLiteral("a b c")},
         "abc"},
        {"letters keep their case without option 8",
         kfLetters,
         0,
         "",
         false,
         -1,
         0,
         {QStringLiteral("aB1 ")},
         "aB"},
        {"letters upper-cased",
         kfLetters | kfUpperCase,
         0,
         "",
         false,
         -1,
         0,
         {QStringLiteral("grade")},
         "GRADE"},
        {"blank only", kfBlank, 0, "", false, -1, 0, {QStringLiteral("a ")}, " "},
        {"a dropped letter clears a blank-only text",
         kfBlank,
         0,
         "",
         false,
         -1,
         0,
         {QStringLiteral("a b")},
         ""},
        {"minus empties a filled box",
         kfDigits | kfMinus,
         0,
         "12",
         false,
         -1,
         0,
         {QStringLiteral("-5")},
         "-5"},
        {"non-ASCII letters are not letters",
         kfLetters,
         0,
         "",
         false,
         -1,
         0,
         {QStringLiteral("éa")},
         "a"},
        {"non-ASCII upper-cased with any key",
         kfAnyKey | kfUpperCase,
         0,
         "",
         false,
         -1,
         0,
         {QStringLiteral("é")},
         "É"},
        {"hostile text passes any key untouched",
         kfAnyKey,
         0,
         "",
         false,
         -1,
         0,
         {QStringLiteral("'; DROP --%_\"")},
         "'; DROP --%_\""},
        {"trimmed on the first key with nothing selected",
         kfDigits,
         0,
         " 12 ",
         true,
         -1,
         0,
         {QStringLiteral("3")},
         "123"},
        {"a dropped key still clears padding",
         kfDigits,
         0,
         "",
         true,
         -2,
         0,
         {QStringLiteral("x")},
         ""},
    };
    for (const TypingCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a new box in the shown window so that focus and keys reach it; deleting
        // it at the end keeps its filter from reaching the next case.
        auto* box = new QLineEdit(m_window.get());
        m_window->layout()->addWidget(box);
        box->show();
        // A maxLength of 0 means no limit and maps to QLineEdit's default of 32767.
        box->setMaxLength(c.maxLength > 0 ? c.maxLength : 32767);
        box->setText(QString::fromUtf8(c.initial));
        InstallKeyFilter(box, c.options);
        if (c.focusFirst)
            InstallSelectAllOnFocus(box);
        Focus(box);
        // A chosen selection, or -1 for no selection with the caret at the end; -2 takes neither
        // branch and keeps what the focus helper left.
        if (c.selectFrom >= 0) {
            box->setSelection(c.selectFrom, c.selectLength);
        } else if (c.selectFrom == -1) {
            box->deselect();
            box->end(false);
        }
        for (const QVariant& key : c.keys) {
            // The QVariant's type decides: strings are typed one key per character, ints are sent
            // as a single Qt::Key.
            if (key.typeId() == QMetaType::QString)
                TypeText(box, key.toString());
            else
                QTest::keyClick(box, static_cast<Qt::Key>(key.toInt()));
        }
        EXPECT_EQ(box->text(), QString::fromUtf8(c.expected));
        // Focus returns to m_other before the box is deleted, so every case starts from the same
        // focus state.
        Focus(m_other);
        delete box;
    }
}

// Alt+x in a digit box typed "x" past the filter (QLineEdit inserts a character typed with
// Alt that no shortcut took). A character typed with Ctrl, Alt or Meta goes into no filtered
// box; the shortcuts that type none (select all) still work, and AltGr types as it should.
TEST_F(InputHelpers, ACharacterTypedWithAShortcutModifierGoesIntoNoFilteredBox) {
    const struct {
        const char* name;
        int options;
    } boxes[] = {{"digits", kfDigits},
                 {"digits and a point", kfDigits | kfDecimalPoint},
                 {"letters upper-cased", kfLetters | kfUpperCase},
                 {"any key upper-cased", kfAnyKey | kfUpperCase},
                 {"any key", kfAnyKey}};
    const struct {
        char key;
        Qt::KeyboardModifiers modifiers;
    } shortcuts[] = {{'x', Qt::AltModifier},  {'s', Qt::AltModifier},
                     {'q', Qt::AltModifier},  {'5', Qt::AltModifier},
                     {'x', Qt::MetaModifier}, {'5', Qt::ControlModifier},
                     {'.', Qt::AltModifier},  {'x', Qt::AltModifier | Qt::ShiftModifier},
                     {' ', Qt::AltModifier},  {'k', Qt::ControlModifier | Qt::AltModifier}};
    for (const auto& b : boxes) {
        SCOPED_TRACE(b.name);
        auto* box = new QLineEdit(m_window.get());
        m_window->layout()->addWidget(box);
        box->show();
        InstallKeyFilter(box, b.options);
        Focus(box);
        box->setText(QStringLiteral("7"));
        // Each shortcut is a printable key held with Ctrl, Alt or Meta; if any one inserted its
        // character, the text would no longer be "7".
        for (const auto& s : shortcuts)
            QTest::keyClick(box, s.key, s.modifiers);
        EXPECT_EQ(box->text(), QStringLiteral("7"));

        // Ctrl+A types no character, so the filter must let it act and select the whole text.
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);  // select all
        EXPECT_EQ(box->selectedText(), QStringLiteral("7"));
        if (b.options & kfAnyKey) {
            // AltGr (the third level of a layout) types characters of its own.
            QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, QStringLiteral("@"),
                                Qt::GroupSwitchModifier);
            EXPECT_EQ(box->text(), QStringLiteral("@"));
        }
        delete box;
    }
}

TEST_F(InputHelpers, DeleteEditsEveryFilteredBox) {
    // X11 and Wayland keyboards send Delete with the DEL character as its text; it is an
    // editing key, not a typed one, so no filter may drop it.
    for (const int options : {int{kfDigits}, kfDigits | kfDecimalPoint, kfAnyKey | kfUpperCase}) {
        SCOPED_TRACE(options);
        auto* box = new QLineEdit(m_window.get());
        m_window->layout()->addWidget(box);
        box->show();
        InstallKeyFilter(box, options);
        Focus(box);
        box->setText(QStringLiteral("12"));
        box->setCursorPosition(0);
        // The first Delete carries the DEL character as its text and the second carries none; from
        // the caret at 0 each must remove one digit, leaving the box empty.
        QTest::sendKeyEvent(QTest::Click, box, Qt::Key_Delete, QStringLiteral("\x7f"),
                            Qt::NoModifier);
        QTest::keyClick(box, Qt::Key_Delete);
        EXPECT_EQ(box->text(), QString());
        delete box;
    }
}

TEST_F(InputHelpers, PasteCountsAsTypingAControlCharacter) {
    const struct {
        int options;
        const char* expected;
    } cases[] = {{kfDigits, ""}, {kfAnyKey, "abc"}};
    for (const auto& c : cases) {
        m_box->clear();
        auto* box = new QLineEdit(m_window.get());
        m_window->layout()->addWidget(box);
        box->show();
        InstallKeyFilter(box, c.options);
        Focus(box);
        QApplication::clipboard()->setText(QStringLiteral("abc"));
        // The filter treats the paste key as a typed control character: a digits-only box drops it
        // and nothing is pasted, while an any-key box lets it through and "abc" goes in.
        QTest::keySequence(box, QKeySequence::Paste);
        EXPECT_EQ(box->text(), QString::fromUtf8(c.expected)) << c.options;
        delete box;
    }
}

TEST(KeyFilterFunction, ReturnsTheKeyToLetThrough) {
    QLineEdit box;
    // KeyFilter returns the key to insert, changed where the options ask (a becomes A), or 0 to
    // drop it.
    EXPECT_EQ(KeyFilter(&box, 'a', kfAnyKey | kfUpperCase), 'A');
    EXPECT_EQ(KeyFilter(&box, ' ', kfAnyKey | kfUpperCase), ' ');
    EXPECT_EQ(KeyFilter(&box, kKeyBackspace, 0), kKeyBackspace);
    // Without the box's current text the filter can't tell whether a point is already there and
    // drops it; with "1" given, the point passes.
    EXPECT_EQ(KeyFilter(&box, '.', kfDigits | kfDecimalPoint), 0);  // no text given
    EXPECT_EQ(KeyFilter(&box, '.', kfDigits | kfDecimalPoint, QStringLiteral("1")), '.');
    // '%' is no digit, letter or blank, so even with all three allowed it is dropped.
    EXPECT_EQ(KeyFilter(&box, '%', kfDigits | kfLetters | kfBlank), 0);
    // A null box drops every key.
    EXPECT_EQ(KeyFilter(nullptr, '1', kfDigits), 0);
}

TEST(FormServices, CenterFormCentresOnTheScreen) {
    QWidget form;
    form.resize(200, 100);
    CenterForm(&form);
    const QRect area = form.screen()->availableGeometry();
    // Integer division splits the free space: a 1920-pixel-wide area at x 0 puts the 200-wide form
    // at x 860.
    EXPECT_EQ(form.x(), area.x() + (area.width() - 200) / 2);
    EXPECT_EQ(form.y(), area.y() + (area.height() - 100) / 2);
}

TEST(FormServices, CenterFormCentresAScreenStillLoadingByItsLayoutSize) {
    QWidget form;
    auto* layout = new QVBoxLayout(&form);
    auto* content = new QWidget;
    content->setMinimumSize(420, 260);
    layout->addWidget(content);
    // The form was never resized or shown, so CenterForm must size it from its layout; the width
    // check shows it grew to at least the content's 420.
    CenterForm(&form);  // as a screen's load does, before anything resized it
    const QRect area = form.screen()->availableGeometry();
    EXPECT_GE(form.width(), 420);
    EXPECT_EQ(form.x(), area.x() + (area.width() - form.width()) / 2);
    EXPECT_EQ(form.y(), area.y() + (area.height() - form.height()) / 2);
}

TEST(FormServices, BringWindowToFrontRestoresAndActivates) {
    QWidget first;
    QWidget second;
    second.showMinimized();
    first.show();
    first.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&first));
    // The window system may refuse to activate a window, so the test asks only that the return
    // value matches whether the window really became active.
    const bool front = BringWindowToFront(&second);
    EXPECT_FALSE(second.isMinimized());
    EXPECT_TRUE(second.isVisible());
    EXPECT_EQ(front, second.isActiveWindow());
    EXPECT_FALSE(BringWindowToFront(nullptr));
}

TEST(FormServices, DefaultPrinterNameComesFromThePrinterList) {
    // The test printer list takes the place of the real one for DefaultPrinterName;
    // clearTestPrinters at the end keeps it out of later tests.
    Printers::setTestPrinters({QStringLiteral("Zebra 1"), QStringLiteral("Office")},
                              QStringLiteral("Office"));
    EXPECT_EQ(DefaultPrinterName(), QStringLiteral("Office"));
    Printers::setTestPrinters({}, QString());
    // An empty list with an empty default gives an empty name rather than failing.
    EXPECT_EQ(DefaultPrinterName(), QString());
    Printers::clearTestPrinters();
}

}  // namespace
