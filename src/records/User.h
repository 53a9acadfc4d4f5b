#pragma once

#include "Record.h"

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
    bool PasswordEquals(const QString& plain) const;

    // Whether the current user holds the named right. result: 1 held, 0 not held (also
    // for no current user, or, when flag is non-zero, a user whose ActiveFlag is not "Y"),
    // 2 the database knows no right of that name. flag 0 skips the active check.
    void CheckPermission(const QString& right, int flag, short& result);

protected:
    bool StoreText(int index, const QString& text) override;
};
