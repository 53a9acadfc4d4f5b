#pragma once

#include <QString>

#include <memory>

class User;

// Who works where: one instance for the whole process, created empty when the program
// starts and never destroyed before it ends. Written and read on the UI thread only.
class Session {
public:
    static Session& instance();

    bool PlantMode = false;
    QString StationCode;
    int StationID = 0;
    bool SystemAdministrator = false;
    QString LabelDataSource;
    QString BarTenderPath;
    bool ShowDispatcher = false;
    bool RbhRelabel = false;

    // The argument text the program was started with: program path excluded, the
    // arguments joined by one blank.
    QString CommandLine;

    // The logged-in user record (owned here); null before the first login attempt.
    ::User* CurrentUser() const;
    // Creates a new, empty User record and releases the previous one.
    ::User& ReplaceUser();

    // Back to the state of a freshly started program (tests).
    void Reset();

    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

private:
    Session();
    ~Session();

    std::unique_ptr<::User> m_user;
};
