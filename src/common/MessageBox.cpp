/*
 * Routes every message box through one place. Show maps the button set, icon and default onto a
 * QMessageBox and turns the pressed standard button back into a MsgAnswer. Process-wide state,
 * reset through the seam registry, switches Show into test mode: calls are recorded for shown()
 * and answered from the queue that setNextAnswer fills.
 */
#include "MessageBox.h"

#include "SeamRegistry.h"

#include <QMessageBox>
#include <QQueue>

namespace {

struct MessageBoxState {
    bool testMode = false;
    QQueue<MsgAnswer> answers;
    QList<ShownMessage> shown;
};

MessageBoxState& State() {
    static MessageBoxState state;
    return state;
}

// Registers a reset that puts test mode, the queued answers and the record back to their initial
// empty state.
const SeamRegistry::Registrar kReset([] { State() = MessageBoxState{}; });

QList<MsgAnswer> ButtonsOf(MsgButtons buttons) {
    switch (buttons) {
        case MsgButtons::Ok:
            return {MsgAnswer::Ok};
        case MsgButtons::OkCancel:
            return {MsgAnswer::Ok, MsgAnswer::Cancel};
        case MsgButtons::YesNo:
            return {MsgAnswer::Yes, MsgAnswer::No};
        case MsgButtons::YesNoCancel:
            return {MsgAnswer::Yes, MsgAnswer::No, MsgAnswer::Cancel};
    }
    // Reached only when buttons holds a value outside the enumerators; the two mappings below fall
    // back the same way.
    return {MsgAnswer::Ok};
}

QMessageBox::StandardButton ToStandard(MsgAnswer answer) {
    switch (answer) {
        case MsgAnswer::Ok:
            return QMessageBox::Ok;
        case MsgAnswer::Cancel:
            return QMessageBox::Cancel;
        case MsgAnswer::Yes:
            return QMessageBox::Yes;
        case MsgAnswer::No:
            return QMessageBox::No;
    }
    return QMessageBox::Ok;
}

QMessageBox::Icon ToQtIcon(MsgIcon icon) {
    switch (icon) {
        case MsgIcon::NoIcon:
            return QMessageBox::NoIcon;
        case MsgIcon::Information:
            return QMessageBox::Information;
        case MsgIcon::Exclamation:
            return QMessageBox::Warning;
        case MsgIcon::Question:
            return QMessageBox::Question;
        case MsgIcon::Stop:
            return QMessageBox::Critical;
    }
    return QMessageBox::NoIcon;
}

// The button that Escape (or the window's close control) answers with.
std::optional<MsgAnswer> EscapeAnswer(MsgButtons buttons) {
    switch (buttons) {
        case MsgButtons::Ok:
            return MsgAnswer::Ok;
        case MsgButtons::OkCancel:
        case MsgButtons::YesNoCancel:
            return MsgAnswer::Cancel;
        case MsgButtons::YesNo:
            return MsgAnswer::No;
    }
    return std::nullopt;
}

}  // namespace

namespace MessageBox {

MsgAnswer Show(const QString& text, MsgButtons buttons, MsgIcon icon, const QString& title,
               QWidget* parent, std::optional<MsgAnswer> defaultButton) {
    const QList<MsgAnswer> answers = ButtonsOf(buttons);
    // A default that is not among the box's buttons falls back to the first button; e.g. YesNo
    // with a default of Cancel defaults to Yes.
    const MsgAnswer defaultAnswer =
        defaultButton && answers.contains(*defaultButton) ? *defaultButton : answers.first();
    const QString shownTitle = title.isEmpty() ? QStringLiteral("Tolvane") : title;

    MessageBoxState& state = State();
    if (state.testMode) {
        state.shown.append({text, shownTitle, icon, buttons, defaultButton});
        // The record keeps the requested defaultButton rather than the resolved one; with no
        // queued answer, the resolved default is returned.
        return state.answers.isEmpty() ? defaultAnswer : state.answers.dequeue();
    }

    QMessageBox box(ToQtIcon(icon), shownTitle, text, QMessageBox::NoButton, parent);
    // Texts carry what users and scanners typed: shown as they are, never as markup.
    box.setTextFormat(Qt::PlainText);
    for (MsgAnswer answer : answers)
        box.addButton(ToStandard(answer));
    box.setDefaultButton(ToStandard(defaultAnswer));
    // Escape and the window's close control then give the escape button: Ok alone escapes with Ok,
    // YesNo with No, and the sets that have Cancel with Cancel.
    if (const auto escape = EscapeAnswer(buttons))
        box.setEscapeButton(ToStandard(*escape));
    const int pressed = box.exec();
    for (MsgAnswer answer : answers) {
        if (pressed == ToStandard(answer))
            return answer;
    }
    // When exec returns no listed button, the escape answer is used, or the default when there is
    // none.
    return EscapeAnswer(buttons).value_or(defaultAnswer);
}

void setTestMode(bool on) {
    State().testMode = on;
    State().answers.clear();
    State().shown.clear();
}

void setNextAnswer(MsgAnswer answer) {
    State().answers.enqueue(answer);
}

QList<ShownMessage> shown() {
    return State().shown;
}

void clearShown() {
    State().shown.clear();
}

// Null when the box has no button for that answer, as QMessageBox::button returns.
QAbstractButton* ButtonFor(QMessageBox* box, MsgAnswer answer) {
    return box->button(ToStandard(answer));
}

}  // namespace MessageBox
