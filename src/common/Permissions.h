#pragma once

#include <QList>
#include <QPointer>
#include <QString>

class QObject;
class QWidget;
class User;

// Named rights of a user. Administrators (AdministratorFlag exactly "Y") hold every right
// without the database being asked; any other user's right is looked up anew on each call.
// A right the database cannot check is reported with a stop message and counts as not held.
// No user at all holds no right.
bool HasPermission(User* user, const QString& rightName);

// The right that guards a control, found from its object name and caption ("&" removed):
// empty when the control is not guarded.
QString RightOfControl(const QString& objectName, const QString& caption);

// Guards the commands of one screen: binds its controls to rights once when the screen
// loads, then keeps every denied control disabled whenever the screen updates its commands.
class SecurityBinding {
public:
    // Rebuilds the denied list from the screen's controls (and actions), in the order the
    // screen holds them.
    void BindSecurityToControls(QWidget* screen, User* user);

    // Disables every denied control that still exists; never enables anything.
    void EnforceSecurity() const;

    QList<QObject*> Denied() const;

private:
    QList<QPointer<QObject>> m_denied;
};
