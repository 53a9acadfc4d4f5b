#include "Session.h"

#include "User.h"

Session& Session::instance() {
    // Never destroyed before the program ends; the User record it owns is released with it.
    static Session session;
    return session;
}

Session::Session() = default;
Session::~Session() = default;

::User* Session::CurrentUser() const {
    return m_user.get();
}

::User& Session::ReplaceUser() {
    m_user = std::make_unique<::User>();
    return *m_user;
}

void Session::Reset() {
    PlantMode = false;
    StationCode.clear();
    StationID = 0;
    SystemAdministrator = false;
    LabelDataSource.clear();
    BarTenderPath.clear();
    ShowDispatcher = false;
    RbhRelabel = false;
    CommandLine.clear();
    m_user.reset();
}
