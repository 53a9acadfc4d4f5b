/*
 * Works out which commands of a screen a user may not use, and disables them.
 * BindSecurityToControls walks every widget and action under the screen. For each one it finds the
 * guarding right with RightOfControl and asks HasPermission about it. Denied controls are kept as
 * guarded pointers, so EnforceSecurity and Denied pass over any control deleted since binding.
 * EnforceSecurity only reads the list that the last bind built, so binding has to come first.
 */
#include "Permissions.h"

#include "MessageBox.h"
#include "User.h"

#include <QAction>
#include <QVariant>
#include <QWidget>

namespace {

// The program always asks with this flag.
constexpr int CheckFlag = -1;

const QString UpdateGradeCasesRight = QStringLiteral("Can Update Grade Cases");

// Only names that begin with "cmd" or "mnu", matched case-sensitively, can be guarded; any other
// control maps to no right.
bool IsCommandName(const QString& objectName) {
    return objectName.startsWith(QLatin1String("cmd"), Qt::CaseSensitive) ||
           objectName.startsWith(QLatin1String("mnu"), Qt::CaseSensitive);
}

// A control without a text property yields an empty caption, which RightOfControl never maps to a
// right.
QString CaptionOf(const QObject* control) {
    const QVariant text = control->property("text");
    return text.canConvert<QString>() ? text.toString() : QString();
}

}  // namespace

bool HasPermission(User* user, const QString& rightName) {
    if (!user)
        return false;
    if (user->AdministratorFlag() == QLatin1String("Y"))
        return true;
    // Held grants the right; InvalidCheck shows a stop message and denies it; NotHeld falls
    // through to deny.
    switch (user->CheckPermission(rightName, CheckFlag)) {
        case PermissionAnswer::Held:
            return true;
        case PermissionAnswer::InvalidCheck:
            MessageBox::Show(QStringLiteral("Invalid Permission Check: ") + rightName +
                                 QStringLiteral(". Contact Support."),
                             MsgButtons::Ok, MsgIcon::Stop);
            return false;
        case PermissionAnswer::NotHeld:
            break;
    }
    return false;
}

QString RightOfControl(const QString& objectName, const QString& caption) {
    if (!IsCommandName(objectName))
        return QString();
    // Example: "&Update" and "Up&date" both become "Update" and map to the grade-case right, while
    // "Update All" maps to none.
    QString bare = caption;
    bare.remove(QLatin1Char('&'));
    if (bare == QLatin1String("Update"))
        return UpdateGradeCasesRight;
    return QString();
}

void SecurityBinding::BindSecurityToControls(QWidget* screen, User* user) {
    // Cleared first, so binding again replaces the list instead of adding to it; a null screen
    // leaves it empty.
    m_denied.clear();
    if (!screen)
        return;
    for (QObject* control : screen->findChildren<QObject*>()) {
        // findChildren returns every descendant, not only the direct children.
        if (!qobject_cast<QWidget*>(control) && !qobject_cast<QAction*>(control))
            continue;
        const QString right = RightOfControl(control->objectName(), CaptionOf(control));
        // HasPermission runs once per guarded control, so a right that cannot be checked shows its
        // message once per such control.
        if (!right.isEmpty() && !HasPermission(user, right))
            m_denied.append(control);
    }
}

void SecurityBinding::EnforceSecurity() const {
    for (const QPointer<QObject>& control : m_denied) {
        if (auto* widget = qobject_cast<QWidget*>(control.data()))
            widget->setEnabled(false);
        else if (auto* action = qobject_cast<QAction*>(control.data()))
            action->setEnabled(false);
    }
}

QList<QObject*> SecurityBinding::Denied() const {
    QList<QObject*> controls;
    for (const QPointer<QObject>& control : m_denied) {
        if (control)
            controls.append(control.data());
    }
    return controls;
}
