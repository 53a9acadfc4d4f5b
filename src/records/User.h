#pragma once

#include "Record.h"

#include <cstdint>

// The answer to a permission check (the codes are those of the stored procedure era:
// 0 not held, 1 held, 2 a right the database cannot check).
enum class PermissionAnswer : std::int16_t { NotHeld = 0, Held = 1, InvalidCheck = 2 };

// An application user. The password is kept only as an Argon2id hash: SetPassword (and
// SetValue "Password") hash the plain text, PasswordEquals verifies one against it.
class User : public Record {
public:
    User();

    RECORD_INT(UserId)
    RECORD_TEXT(UserName)
    RECORD_TEXT(AdministratorFlag)
    RECORD_TEXT(ActiveFlag)

    // The stored hash (never the password itself).
    QString Password() const { return TextField("Password"); }
    void SetPassword(const QString& plain);
    // Stores a hash that PasswordHash::Hash made (one already checked against the
    // password, such as the login's) as it is: no second hash computation.
    void SetPasswordHash(const QString& hash);
    bool PasswordEquals(const QString& plain) const;

    // Whether the current user holds the named right: NotHeld also for no current user,
    // or, when flag is non-zero, a user whose ActiveFlag is not "Y"; InvalidCheck when the
    // database knows no right of that name. flag 0 skips the active check.
    PermissionAnswer CheckPermission(const QString& right, int flag);

protected:
    bool StoreText(int index, const QString& text) override;
};
