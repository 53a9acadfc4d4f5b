/*
 * Keeps a user's password only as a PasswordHash hash and answers right checks with two queries:
 * the right's id by its trimmed name, then a count of the user's grants of that id.
 */
#include "User.h"

#include "PasswordHash.h"

User::User() : Record(RecordSource::Table(QStringLiteral("users"))) {}

void User::SetPassword(const QString& plain) {
    SetField("Password", PasswordHash::Hash(plain));
}

void User::SetPasswordHash(const QString& hash) {
    SetField("Password", hash);
}

bool User::PasswordEquals(const QString& plain) const {
    return PasswordHash::Verify(Password(), plain);
}

// A text stored into the Password column goes through SetPassword and is hashed; every other
// column gives false.
bool User::StoreText(int index, const QString& text) {
    if (index != Source().IndexOf(QStringLiteral("Password"))) {
        return false;
    }
    SetPassword(text);
    return true;
}

PermissionAnswer User::CheckPermission(const QString& right, int flag) {
    const QVariant rightId = RunScalar(
        QStringLiteral("SELECT RightId FROM rights WHERE RightName = ?"), {right.trimmed()});
    if (!rightId.isValid())
        return PermissionAnswer::InvalidCheck;
    // An unknown right is answered before the user is looked at, so InvalidCheck comes back even
    // when there is no current user.
    if (EndOfSet() || UserId() <= 0 || (flag != 0 && ActiveFlag() != QStringLiteral("Y")))
        return PermissionAnswer::NotHeld;
    const QVariant held = RunScalar(
        QStringLiteral("SELECT COUNT(*) FROM userrights WHERE UserId = ? AND RightId = ?"),
        {UserId(), rightId.toInt()});
    return held.toInt() > 0 ? PermissionAnswer::Held : PermissionAnswer::NotHeld;
}
