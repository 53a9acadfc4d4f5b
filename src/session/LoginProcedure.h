#pragma once

#include <QString>

#include <functional>
#include <memory>

class CRegAPI;
class PrizedCase;
class Session;

// The texts of the login screen's boxes, as typed (the procedure trims them).
struct LoginEntries {
    QString server;
    QString database;
    QString userName;
    QString password;
    QString shift;
};

// What the procedure asks of the login screen (or of a headless station that logs in), in
// the order of the login. It calls them on its own thread and waits for each to return; a
// step left empty is skipped.
struct LoginScreenSteps {
    // A message the operator acknowledges with OK (the screen shows it as a warning).
    std::function<void(const QString& text, const QString& title)> tell;
    std::function<void()> beep;           // before the message of a user not set up
    std::function<void()> focusPassword;  // after a refused login
    std::function<void()> emptyPassword;  // after a good login, before the screen closes
    std::function<void()> closeScreen;
    std::function<void()> showBoard;  // the last step: the run board opens
};

enum class LoginOutcome {
    MissingConnectionInfo,  // server or database empty: nothing saved, nothing connected
    InvalidLogin,           // the connection did not open
    UserNotSetUp,           // no such application user, or the user is not active
    LoggedIn,               // the session is complete and the board was shown
};

// The criteria that select the application user of that name (trimmed).
QString UserCriteria(const QString& userName);

// The criteria that select this station's record (code trimmed); in plant mode only a
// station that is not deleted.
QString StationCriteria(const QString& stationCode, bool plantMode);

// The login of the login screen: saves the last user (and shift), opens the database
// connection with the operator's own credentials, checks the application user, finds the
// station, completes the session and has the run board shown. Messages are told as the
// login goes; a refused login leaves the screen idle for the next attempt. It holds no
// widget: the screen shows the busy pointer around Run and the messages through the steps.
class LoginProcedure {
public:
    LoginProcedure(Session& session, LoginScreenSteps steps);
    ~LoginProcedure();

    LoginOutcome Run(const LoginEntries& entries);

    LoginProcedure(const LoginProcedure&) = delete;
    LoginProcedure& operator=(const LoginProcedure&) = delete;

private:
    struct Values {
        QString server, database, userName, password, shift;
    };

    void SaveLastUser(const Values& values);
    bool OpenConnection(const Values& values);
    // One line in the program's log for a login that failed: the station, the login name as
    // typed (shown safely), and which check failed; never the password.
    void LogFailedLogin(const QString& userName, const QString& check) const;
    bool CheckUser(const Values& values);
    void KeepPassword(const QString& password);
    void CheckStation();
    void CompleteSession(const QString& userName);
    void Tell(const QString& text, const QString& title) const;

    Session& m_session;
    LoginScreenSteps m_steps;
    std::unique_ptr<CRegAPI> m_settings;
    std::unique_ptr<PrizedCase> m_prizedCase;
    bool m_userForThisRun = false;  // the database administrator's user, not stored
};
