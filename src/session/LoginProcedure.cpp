#include "LoginProcedure.h"

#include "CRegAPI.h"
#include "CommandLine.h"
#include "Company.h"
#include "Criteria.h"
#include "FormServices.h"
#include "LoginSettings.h"
#include "MessageBox.h"
#include "Beep.h"
#include "Platform.h"
#include "PrizedCase.h"
#include "ProductionSettings.h"
#include "Session.h"
#include "Station.h"
#include "User.h"

namespace {

const QString SystemAdministratorName = QStringLiteral("sa");

}  // namespace

QString UserCriteria(const QString& userName) {
    return QStringLiteral("UserName = ") + SqlText(TrimBlanks(userName));
}

QString StationCriteria(const QString& stationCode, bool plantMode) {
    QString criteria = QStringLiteral("StationCode = ") + SqlText(TrimBlanks(stationCode));
    if (plantMode)
        criteria += QStringLiteral(" AND DeletedFlag = 'N'");
    return criteria;
}

LoginProcedure::LoginProcedure(Session& session, LoginScreenSteps steps, QWidget* messageParent)
    : session_(session), steps_(std::move(steps)), messageParent_(messageParent) {}

LoginProcedure::~LoginProcedure() = default;

LoginOutcome LoginProcedure::Run(const LoginEntries& entries) {
    const Values values{TrimBlanks(entries.server), TrimBlanks(entries.database),
                        TrimBlanks(entries.userName), TrimBlanks(entries.password),
                        TrimBlanks(entries.shift)};
    // The busy pointer is restored at the step that says so, and in any case when the
    // attempt ends early.
    BusyScope busy;

    if (values.server.isEmpty() || values.database.isEmpty()) {
        MessageBox::Show(QStringLiteral("Both The Server And The Database Must Be Specified"),
                         MsgButtons::Ok, MsgIcon::Exclamation,
                         QStringLiteral("Missing Connection Info"), messageParent_);
        return LoginOutcome::MissingConnectionInfo;
    }

    SaveLastUser(values);

    if (!OpenConnection(values)) {
        busy.Release();
        MessageBox::Show(QStringLiteral("Could Not Login To SQL Server With The User Provided. "
                                        "Make Sure Your User Name Is Correct Then Type Your "
                                        "Password Again.\r\nOtherwise, Contact Your System "
                                        "Administrator."),
                         MsgButtons::Ok, MsgIcon::Exclamation, QStringLiteral("Invalid Login"),
                         messageParent_);
        if (steps_.focusPassword)
            steps_.focusPassword();
        return LoginOutcome::InvalidLogin;
    }

    const bool userSetUp = CheckUser(values);
    busy.Release();
    if (!userSetUp) {
        Platform::Beep();
        MessageBox::Show(QStringLiteral("This User Has Not Been Set Up In The Application.  "
                                        "Contact Your System Administrator"),
                         MsgButtons::Ok, MsgIcon::Exclamation, QStringLiteral("Logon"),
                         messageParent_);
        if (steps_.focusPassword)
            steps_.focusPassword();
        return LoginOutcome::UserNotSetUp;
    }

    KeepPassword(values.password);
    CheckStation();
    if (steps_.emptyPassword)
        steps_.emptyPassword();
    settings_.reset();
    prizedCase_.reset();
    if (steps_.closeScreen)
        steps_.closeScreen();
    CompleteSession(values.userName);
    if (steps_.showBoard)
        steps_.showBoard();
    return LoginOutcome::LoggedIn;
}

void LoginProcedure::SaveLastUser(const Values& values) {
    settings_ = std::make_unique<CRegAPI>(OpenSettingsStore());
    SaveSettingText(*settings_, QStringLiteral("LastUser"), values.userName);
    if (session_.PlantMode)
        SaveSettingText(*settings_, QStringLiteral("Shift"), values.shift);
}

bool LoginProcedure::OpenConnection(const Values& values) {
    prizedCase_ = std::make_unique<PrizedCase>();
    prizedCase_->Connect(values.server, values.database, values.userName, values.password);
    Company company;
    company.Connect(values.server, values.database, values.userName, values.password);
    session_.ReplaceUser();
    return company.IsConnected();
}

bool LoginProcedure::CheckUser(const Values& values) {
    User& user = *session_.CurrentUser();
    user.LoadWhere(UserCriteria(values.userName), 0);
    user.MoveFirst();
    if (values.userName == SystemAdministratorName && user.EndOfSet()) {
        // The database's own administrator always gets a user with every right, for this
        // run only: the record is not saved.
        user.AddNew();
        user.SetAdministratorFlag(QStringLiteral("Y"));
        user.SetActiveFlag(QStringLiteral("Y"));
        user.SetPassword(values.password);
        user.SetUserName(SystemAdministratorName);
    }
    return !user.EndOfSet() && user.ActiveFlag() == QLatin1String("Y");
}

void LoginProcedure::KeepPassword(const QString& password) {
    // The user record holds (as a hash) the password that last opened the connection.
    User& user = *session_.CurrentUser();
    if (!user.PasswordEquals(password)) {
        user.SetPassword(password);
        user.Save();
    }
}

void LoginProcedure::CheckStation() {
    Station station;
    station.LoadWhere(StationCriteria(session_.StationCode, session_.PlantMode), 0);
    if (station.EndOfSet()) {
        if (session_.PlantMode) {
            MessageBox::Show(QStringLiteral("Station Setup Error. Please Contact Your System "
                                            "Administrator."),
                             MsgButtons::Ok, MsgIcon::Exclamation,
                             QStringLiteral("Station Setup Error"), messageParent_);
        }
        return;
    }
    session_.StationID = station.StationID();
}

void LoginProcedure::CompleteSession(const QString& userName) {
    {
        ProductionSettings settings;
        settings.LoadWhere(QStringLiteral("ProductionSettingsId > 0"), 1);
        session_.LabelDataSource = settings.LabelDataSource();
    }
    const QString& commandLine = session_.CommandLine;
    session_.BarTenderPath = ParseBarTenderPath(commandLine, DefaultBarTenderPath());
    session_.ShowDispatcher = false;
    session_.RbhRelabel = false;
    session_.ShowDispatcher = HasOption(commandLine, QStringLiteral("-SHOWBT"));
    session_.RbhRelabel = HasOption(commandLine, QStringLiteral("-RBHRELABEL"));
    session_.SystemAdministrator = userName == SystemAdministratorName;
}
