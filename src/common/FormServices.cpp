#include "FormServices.h"

#include "MultiColumnCombo.h"
#include "MultiColumnList.h"
#include "Numeric.h"
#include "Printers.h"
#include "SeamRegistry.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QScreen>
#include <QWidget>

#include <array>
#include <limits>

namespace {

// The process-wide state of the form services.
struct FormState {
    std::int16_t busyCount = 0;
    QPointer<QLineEdit> focusBox;
    std::array<ScreenParms, kScreenParmsEntries> screenParms;
};

FormState& State() {
    static FormState state;
    return state;
}

const SeamRegistry::Registrar kReset([] {
    while (BusyCount() > 0)
        EndBusy();
    ForgetFocusBox();
    ResetScreenParmsTable();
});

// QLineEdit's own "no limit" is its default maximum length.
constexpr int kNoMaxLength = 32767;
constexpr int kDefaultPadWidth = 6;

bool IsAsciiDigit(char32_t c) {
    return c >= U'0' && c <= U'9';
}
bool IsAsciiUpperLetter(char32_t c) {
    return c >= U'A' && c <= U'Z';
}
char32_t UpperCase(char32_t c) {
    return QChar::toUpper(c);
}

}  // namespace

// --- Busy pointer ---------------------------------------------------------------------------

void BeginBusy() {
    FormState& state = State();
    if (state.busyCount < std::numeric_limits<std::int16_t>::max())
        ++state.busyCount;
    if (QApplication::overrideCursor())
        QApplication::changeOverrideCursor(QCursor(Qt::WaitCursor));
    else
        QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
}

void EndBusy() {
    FormState& state = State();
    if (state.busyCount > 0) {
        --state.busyCount;
        if (state.busyCount > 0)
            return;
    }
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
}

std::int16_t BusyCount() {
    return State().busyCount;
}

void CenterForm(QWidget* form) {
    if (!form)
        return;
    QScreen* screen = form->screen() ? form->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    // A screen centred while it loads has no size of its own yet: its layout gives it.
    if (!form->isVisible() && !form->testAttribute(Qt::WA_Resized))
        form->adjustSize();
    const QSize size = form->isVisible() ? form->frameGeometry().size() : form->size();
    form->move(area.x() + (area.width() - size.width()) / 2,
               area.y() + (area.height() - size.height()) / 2);
}

// --- Screen parameter table -----------------------------------------------------------------

void ClearScreenParms(ScreenParms& parms) {
    parms = ScreenParms{};
}

void PutScreenParms(const ScreenParms& parms, int entry) {
    if (entry < 0 || entry >= kScreenParmsEntries)
        return;
    State().screenParms[entry] = parms;
}

void GetScreenParms(ScreenParms& parms, int entry) {
    if (entry < 0 || entry >= kScreenParmsEntries) {
        ClearScreenParms(parms);
        return;
    }
    parms = State().screenParms[entry];
}

void ResetScreenParmsTable() {
    State().screenParms.fill(ScreenParms{});
}

void AnswerScreen(std::int16_t result, std::int32_t resultId) {
    ScreenParms answer;
    answer.Result = result;
    answer.ResultId = resultId;
    PutScreenParms(answer, 0);
}

// --- Item data of lists ---------------------------------------------------------------------

int GetSelectedItemData(QWidget* list) {
    auto selectedIn = [](auto* multi) {
        const int row = multi->SelectedIndex();
        if (row < 0)
            return -1;
        multi->SetCurrentRow(row);
        return multi->RowItemData(row);
    };
    if (auto* combo = qobject_cast<MultiColumnCombo*>(list))
        return selectedIn(combo);
    if (auto* multi = qobject_cast<MultiColumnList*>(list))
        return selectedIn(multi);
    if (auto* combo = qobject_cast<QComboBox*>(list)) {
        const int index = combo->currentIndex();
        return index < 0 ? -1 : combo->itemData(index).toInt();
    }
    if (auto* plain = qobject_cast<QListWidget*>(list)) {
        const QList<QListWidgetItem*> selected = plain->selectedItems();
        return selected.isEmpty() ? -1 : selected.first()->data(Qt::UserRole).toInt();
    }
    return -1;
}

int FindItemDataIndex(QWidget* list, int value) {
    auto findIn = [value](auto* multi) {
        for (int row = 0; row < multi->RowCount(); ++row) {
            multi->SetCurrentRow(row);
            if (multi->RowItemData(row) == value)
                return row;
        }
        return -1;
    };
    if (auto* combo = qobject_cast<MultiColumnCombo*>(list))
        return findIn(combo);
    if (auto* multi = qobject_cast<MultiColumnList*>(list))
        return findIn(multi);
    if (auto* combo = qobject_cast<QComboBox*>(list)) {
        for (int row = 0; row < combo->count(); ++row) {
            if (combo->itemData(row).toInt() == value)
                return row;
        }
        return -1;
    }
    if (auto* plain = qobject_cast<QListWidget*>(list)) {
        for (int row = 0; row < plain->count(); ++row) {
            if (plain->item(row)->data(Qt::UserRole).toInt() == value)
                return row;
        }
        return -1;
    }
    return -1;
}

// --- Text box input helpers -----------------------------------------------------------------

void SelectAllOnFocus(QLineEdit* box) {
    if (!box)
        return;
    const int width = box->maxLength() != kNoMaxLength ? box->maxLength() : kDefaultPadWidth;
    box->setCursorPosition(0);
    if (box->text().isEmpty())
        box->setText(QString(width, u' '));
    box->selectAll();
    State().focusBox = box;
}

QLineEdit* RememberedFocusBox() {
    return State().focusBox.data();
}

void ForgetFocusBox() {
    State().focusBox.clear();
}

int KeyFilter(QLineEdit* box, int key, int options, const std::optional<QString>& text) {
    if (!box)
        return 0;
    const auto has = [options](int bit) { return (options & bit) != 0; };

    // Focus follow-up: the first key typed after SelectAllOnFocus with nothing selected
    // drops the surrounding blanks the padding left.
    FormState& state = State();
    if (state.focusBox && state.focusBox == box && !box->hasSelectedText()) {
        const QString trimmed = TrimBlanks(box->text());
        if (trimmed != box->text())
            box->setText(trimmed);
        state.focusBox.clear();
    }

    const char32_t c = static_cast<char32_t>(key);
    int result = 0;
    if (key == kKeyBackspace || has(kfAnyKey)) {
        if (c == U' ' && has(kfNoBlank))
            return 0;
        result = has(kfUpperCase) ? static_cast<int>(UpperCase(c)) : key;
    } else if (c == U'.' && has(kfDecimalPoint) && text) {
        if (box->hasSelectedText() || !text->contains(u'.'))
            result = key;
    } else if (IsAsciiDigit(c)) {
        if (has(kfDigits))
            result = key;
    } else if (IsAsciiUpperLetter(UpperCase(c)) && c < 128) {
        if (has(kfLetters))
            result = has(kfUpperCase) ? static_cast<int>(UpperCase(c)) : key;
    } else if (c == U' ') {
        if (has(kfBlank))
            result = key;
    } else if (c == U'-') {
        if (has(kfMinus)) {
            if (!TrimBlanks(box->text()).isEmpty())
                box->clear();
            result = key;
        }
    } else {
        return 0;
    }

    if (TrimBlanks(box->text()).isEmpty() && !box->text().isEmpty())
        box->setText(QString());
    return result;
}

namespace {

// Runs SelectAllOnFocus when the box gets the focus. A mouse click that gave the focus
// would clear the selection on its press, so the selection is made again on release
// unless the operator dragged a selection of their own.
class SelectAllOnFocusFilter : public QObject {
public:
    explicit SelectAllOnFocusFilter(QLineEdit* box) : QObject(box), m_box(box) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != m_box)
            return false;
        if (event->type() == QEvent::FocusIn) {
            SelectAllOnFocus(m_box);
            m_mouseFocus = static_cast<QFocusEvent*>(event)->reason() == Qt::MouseFocusReason;
        } else if (event->type() == QEvent::MouseButtonRelease && m_mouseFocus) {
            m_mouseFocus = false;
            if (!m_box->hasSelectedText())
                m_box->selectAll();
        } else if (event->type() == QEvent::FocusOut) {
            m_mouseFocus = false;
        }
        return false;
    }

private:
    QLineEdit* m_box;
    bool m_mouseFocus = false;
};

// Calls KeyFilter for every typed character the way a screen's key handler would: a
// dropped key never reaches the box, a changed key (upper case) goes in instead.
// Navigation and editing keys that type no character (Delete too) pass untouched; so do
// Tab, Enter and Escape, which belong to the dialog. Paste and cut count as the control characters
// they are, so a filtered box drops them (only "every key" lets them through).
class KeyFilterEventFilter : public QObject {
public:
    KeyFilterEventFilter(QLineEdit* box, int options)
        : QObject(box), m_box(box), m_options(options) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != m_box || event->type() != QEvent::KeyPress || m_resending)
            return false;
        auto* keyEvent = static_cast<QKeyEvent*>(event);
        const QList<char32_t> codes = KeyCodes(*keyEvent);
        if (codes.isEmpty())
            return false;
        // Usually one character; a key event carrying several is filtered one by one.
        QList<char32_t> passed;
        for (char32_t code : codes) {
            const std::optional<QString> text =
                (m_options & kfDecimalPoint) ? std::optional<QString>(m_box->text()) : std::nullopt;
            const int result = KeyFilter(m_box, static_cast<int>(code), m_options, text);
            if (result != 0)
                passed.append(static_cast<char32_t>(result));
        }
        if (passed == codes)
            return false;
        if (passed.isEmpty())
            return true;
        QKeyEvent replacement(QEvent::KeyPress, keyEvent->key(), keyEvent->modifiers(),
                              QString::fromUcs4(passed.constData(), passed.size()),
                              keyEvent->isAutoRepeat());
        m_resending = true;
        QCoreApplication::sendEvent(m_box, &replacement);
        m_resending = false;
        return true;
    }

private:
    // The character codes the key types; empty for keys that the filter leaves alone.
    static QList<char32_t> KeyCodes(const QKeyEvent& event) {
        if (event.key() == Qt::Key_Backspace)
            return {static_cast<char32_t>(kKeyBackspace)};
        if (event.matches(QKeySequence::Paste))
            return {U'\x16'};
        if (event.matches(QKeySequence::Cut))
            return {U'\x18'};
        switch (event.key()) {
            case Qt::Key_Tab:
            case Qt::Key_Backtab:
            case Qt::Key_Return:
            case Qt::Key_Enter:
            case Qt::Key_Escape:
            case Qt::Key_Delete:  // an editing key, although X11 gives it the text DEL
                return {};
            default:
                break;
        }
        if (event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
            return {};  // a shortcut (copy, select all, undo ...), not typing
        QList<char32_t> codes;
        for (uint unit : event.text().toUcs4())
            codes.append(static_cast<char32_t>(unit));
        return codes;
    }

    QLineEdit* m_box;
    int m_options;
    bool m_resending = false;
};

// Presses the screen's Close or Cancel button on a plain Escape, so that the key answers
// what the button answers (a dialog on its own would only reject).
class EscapeButtonFilter : public QObject {
public:
    EscapeButtonFilter(QWidget* screen, QAbstractButton* button)
        : QObject(screen), m_screen(screen), m_button(button) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != m_screen || event->type() != QEvent::KeyPress)
            return false;
        const auto* keyEvent = static_cast<QKeyEvent*>(event);
        if (keyEvent->key() != Qt::Key_Escape || keyEvent->modifiers() != Qt::NoModifier ||
            !m_button)
            return false;
        m_button->click();
        return true;
    }

private:
    QWidget* m_screen;
    QPointer<QAbstractButton> m_button;
};

}  // namespace

void InstallEscapeButton(QWidget* screen, QAbstractButton* button) {
    if (screen && button)
        screen->installEventFilter(new EscapeButtonFilter(screen, button));
}

void InstallSelectAllOnFocus(QLineEdit* box) {
    if (box)
        box->installEventFilter(new SelectAllOnFocusFilter(box));
}

void InstallKeyFilter(QLineEdit* box, int options) {
    if (!box)
        return;
    box->installEventFilter(new KeyFilterEventFilter(box, options));
    // Composed input (input methods) would bypass the key events: a box that does not
    // take every key takes typed keys only.
    if (!(options & kfAnyKey))
        box->setAttribute(Qt::WA_InputMethodEnabled, false);
}

// --- General services -----------------------------------------------------------------------

bool BringWindowToFront(QWidget* window) {
    if (!window)
        return false;
    if (window->isActiveWindow())
        return true;
    if (window->isMinimized())
        window->showNormal();
    else
        window->show();
    window->raise();
    window->activateWindow();
    return window->isActiveWindow();
}

QString FormatTwoDecimals(const QString& text) {
    return NumericToFixed(text, 2).value_or(QString());
}

QString DefaultPrinterName() {
    return Printers::DefaultName();
}
