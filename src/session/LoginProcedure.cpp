/*
 * Runs one login attempt for the login screen. Run trims the typed entries, then in a fixed order:
 * checks that a server and database were given, saves the last user, opens the connection, checks
 * the application user, stores the password, finds the station and fills in the session. Each
 * failure tells its message through the screen steps and returns its outcome at once, so the later
 * steps never run. CheckUser and KeepPassword share m_userForThisRun and the loaded user record,
 * so KeepPassword must follow CheckUser within the same run.
 */
#include "LoginProcedure.h"

#include "CRegAPI.h"
#include "CommandLine.h"
#include "Criteria.h"
#include "Database.h"
#include "Log.h"
#include "LoginSettings.h"
#include "PasswordCopy.h"
#include "PrizedCase.h"
#include "ProductionSettings.h"
#include "Session.h"
#include "ShownText.h"
#include "Station.h"
#include "Text.h"
#include "User.h"

namespace {

// Only this exact login name gets the administrator user made in CheckUser and the
// SystemAdministrator flag in CompleteSession. The comparison is case-sensitive.
const QString SystemAdministratorName = QStringLiteral("sa");

// The login's copy of the password is wiped when the attempt ends, whatever its outcome.
struct WipedOnExit {
    // It holds a reference, so it must not outlive the Values whose password it wipes.
    QString& password;
    ~WipedOnExit() { PasswordCopy::Wipe(password); }
};

}  // namespace

// The name is trimmed before SqlText, so "  bob " selects the same user as "bob".
QString UserCriteria(const QString& userName) {
    return QStringLiteral("UserName = ") + SqlText(TrimBlanks(userName));
}

QString StationCriteria(const QString& stationCode, bool plantMode) {
    QString criteria = QStringLiteral("StationCode = ") + SqlText(TrimBlanks(stationCode));
    // In plant mode a deleted station is not found, which makes CheckStation tell a setup error.
    if (plantMode)
        criteria += QStringLiteral(" AND DeletedFlag = 'N'");
    return criteria;
}

LoginProcedure::LoginProcedure(Session& session, LoginScreenSteps steps)
    : m_session(session), m_steps(std::move(steps)) {}

LoginProcedure::~LoginProcedure() = default;

void LoginProcedure::Tell(const QString& text, const QString& title) const {
    if (m_steps.tell)
        m_steps.tell(text, title);
}

LoginOutcome LoginProcedure::Run(const LoginEntries& entries) {
    Values values{TrimBlanks(entries.server), TrimBlanks(entries.database),
                  TrimBlanks(entries.userName), TrimBlanks(entries.password),
                  TrimBlanks(entries.shift)};
    // Declared right after values, so every return below, even the first one, wipes the trimmed
    // copy. The caller's entries.password is not touched.
    const WipedOnExit wiped{values.password};
    if (values.server.isEmpty() || values.database.isEmpty()) {
        Tell(QStringLiteral("Both The Server And The Database Must Be Specified"),
             QStringLiteral("Missing Connection Info"));
        return LoginOutcome::MissingConnectionInfo;
    }

    // The last user is saved before the connection is tried, so it is kept even when the login is
    // refused.
    SaveLastUser(values);

    if (!OpenConnection(values)) {
        Tell(QStringLiteral("Could Not Login To SQL Server With The User Provided. Make Sure "
                            "Your User Name Is Correct Then Type Your Password Again.\r\n"
                            "Otherwise, Contact Your System Administrator."),
             QStringLiteral("Invalid Login"));
        if (m_steps.focusPassword)
            m_steps.focusPassword();
        return LoginOutcome::InvalidLogin;
    }

    if (!CheckUser(values)) {
        LogFailedLogin(values.userName, QStringLiteral("no active application user"));
        if (m_steps.beep)
            m_steps.beep();
        Tell(QStringLiteral("This User Has Not Been Set Up In The Application.  Contact Your "
                            "System Administrator"),
             QStringLiteral("Logon"));
        if (m_steps.focusPassword)
            m_steps.focusPassword();
        return LoginOutcome::UserNotSetUp;
    }

    // KeepPassword works on the user record CheckUser just loaded, and relies on the flag
    // CheckUser set.
    KeepPassword(values.password);
    CheckStation();
    if (m_steps.emptyPassword)
        m_steps.emptyPassword();
    // The settings store and the PrizedCase made for this attempt are released before the screen
    // closes. After a failure they stay held until the next Run replaces them.
    m_settings.reset();
    m_prizedCase.reset();
    if (m_steps.closeScreen)
        m_steps.closeScreen();
    CompleteSession(values.userName);
    if (m_steps.showBoard)
        m_steps.showBoard();
    return LoginOutcome::LoggedIn;
}

void LoginProcedure::SaveLastUser(const Values& values) {
    m_settings = std::make_unique<CRegAPI>(OpenSettingsStore());
    bool saved = SaveSettingText(*m_settings, QStringLiteral("LastUser"), values.userName);
    // SaveSettingText runs before "&& saved" is checked, so the shift is still saved after a
    // failed LastUser save.
    if (m_session.PlantMode)
        saved = SaveSettingText(*m_settings, QStringLiteral("Shift"), values.shift) && saved;
    if (!saved && TakeSettingsNotSavedNotice())
        Tell(SettingsNotSavedMessage(), kSettingsNotSavedTitle);
}

bool LoginProcedure::OpenConnection(const Values& values) {
    // The connection is the program's one connection: it is opened (and the login checked)
    // once, and every record class made from now on works on it.
    m_prizedCase = std::make_unique<PrizedCase>();
    const ConnectOutcome opened =
        Database::Connect(values.server, values.database, values.userName, values.password);
    // The session's user is replaced whether or not the connection opened.
    m_session.ReplaceUser();
    if (!opened)
        LogFailedLogin(values.userName, QStringLiteral("the database refused the connection: ") +
                                            ShownText(opened.Reason(), 300));
    // Success is judged by the PrizedCase's connection, not by opened; opened only decides whether
    // a failure is logged.
    return m_prizedCase->IsConnected();
}

void LoginProcedure::LogFailedLogin(const QString& userName, const QString& check) const {
    Log::Write(QStringLiteral("Login"),
               QStringLiteral("Failed login at station %1 as \"%2\": %3")
                   .arg(ShownText(m_session.StationCode), ShownText(userName), check));
}

bool LoginProcedure::CheckUser(const Values& values) {
    // Reset on each attempt, so an earlier run's administrator user never makes KeepPassword skip
    // a real record.
    m_userForThisRun = false;
    User& user = *m_session.CurrentUser();
    user.LoadWhere(UserCriteria(values.userName), 0);
    user.MoveFirst();
    if (values.userName == SystemAdministratorName && user.EndOfSet()) {
        // The database's own administrator always gets a user with every right, for this
        // run only: the record is not saved.
        user.AddNew();
        user.SetAdministratorFlag(QStringLiteral("Y"));
        user.SetActiveFlag(QStringLiteral("Y"));
        const QString loginHash = Database::VerifiedLoginHash();
        if (loginHash.isEmpty())
            user.SetPassword(values.password);
        else
            user.SetPasswordHash(loginHash);
        user.SetUserName(SystemAdministratorName);
        m_userForThisRun = true;
    }
    // True only for a found or newly added record whose ActiveFlag is "Y". The added administrator
    // always passes.
    return !user.EndOfSet() && user.ActiveFlag() == QLatin1String("Y");
}

void LoginProcedure::KeepPassword(const QString& password) {
    // The user record holds (as a hash) the password that last opened the connection.
    if (m_userForThisRun)
        return;  // made from that password just now, and never saved
    User& user = *m_session.CurrentUser();
    // The embedded file has just checked the password against its login's hash: the record
    // takes that very hash, so a login computes Argon2id once. A server checks the
    // password itself; then the record's own hash is the one checked here.
    const QString loginHash = Database::VerifiedLoginHash();
    if (!loginHash.isEmpty()) {
        if (user.Password() != loginHash) {
            user.SetPasswordHash(loginHash);
            user.Save();
        }
        return;
    }
    // The record is saved only when the typed password no longer matches it, so a login with an
    // unchanged password writes nothing.
    if (!user.PasswordEquals(password)) {
        user.SetPassword(password);
        user.Save();
    }
}

void LoginProcedure::CheckStation() {
    Station station;
    station.LoadWhere(StationCriteria(m_session.StationCode, m_session.PlantMode), 0);
    // With no matching station, StationID keeps its earlier value, and only plant mode tells the
    // operator.
    if (station.EndOfSet()) {
        if (m_session.PlantMode) {
            Tell(QStringLiteral("Station Setup Error. Please Contact Your System Administrator."),
                 QStringLiteral("Station Setup Error"));
        }
        return;
    }
    m_session.StationID = station.StationID();
}

void LoginProcedure::CompleteSession(const QString& userName) {
    {
        // The settings record exists only inside this block; just its LabelDataSource is kept.
        ProductionSettings settings;
        settings.LoadWhere(QStringLiteral("ProductionSettingsId > 0"), 1);
        m_session.LabelDataSource = settings.LabelDataSource();
    }
    const QString& commandLine = m_session.CommandLine;
    // A -BTPATH= option on the command line overrides the designer beside the program.
    m_session.BarTenderPath = ParseBarTenderPath(commandLine, DefaultBarTenderPath());
    m_session.ShowDispatcher = false;
    m_session.RbhRelabel = false;
    m_session.ShowDispatcher = HasOption(commandLine, QStringLiteral("-SHOWBT"));
    m_session.RbhRelabel = HasOption(commandLine, QStringLiteral("-RBHRELABEL"));
    // Set by the login name alone, so it holds for sa whether or not that user has a stored
    // record.
    m_session.SystemAdministrator = userName == SystemAdministratorName;
}
