#include "AdminCommands.h"

#include "DemoPlant.h"
#include "EmbeddedDatabase.h"
#include "PasswordInput.h"

#include "CommandLine.h"

#include <QDir>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringList>

#include <functional>
#include <map>
#include <optional>

namespace AdminCommands {
namespace {

constexpr int MaxNameLength = 128;

const char* const UsageText =
    "Usage:\n"
    "  tolvane-admin create [--demo] FILE        create an embedded database (empty or the "
    "demo plant)\n"
    "  tolvane-admin add-login FILE LOGIN        add a login; its password is read\n"
    "  tolvane-admin set-password FILE LOGIN     set a login's password; it is read\n"
    "  tolvane-admin add-user FILE USER [--administrator] [--inactive]\n"
    "                                            add an application user\n"
    "  tolvane-admin grant FILE USER RIGHT       give a user a right\n"
    "  tolvane-admin demo                        create the demo plant if it is missing\n"
    "  tolvane-admin help                        show this text\n"
    "FILE: an absolute path, or a file name in the data folder.\n"
    "Passwords are typed at the terminal (not shown), or read from the first line of\n"
    "standard input when it is not a terminal; never from the command line.\n";

// A command line that cannot be carried out as written.
struct UsageProblem {
    QString message;
};

QString DecodeStrict(const QByteArray& bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder(bytes);
    if (decoder.hasError()) {
        throw UsageProblem{QStringLiteral("An argument is not valid UTF-8 text.")};
    }
    return text;
}

// Names that the login screen must be able to match: it trims what is typed.
void CheckName(const QString& what, const QString& name) {
    if (name.trimmed().isEmpty()) {
        throw UsageProblem{QStringLiteral("The %1 must not be empty.").arg(what)};
    }
    if (name.size() > MaxNameLength) {
        throw UsageProblem{
            QStringLiteral("The %1 is longer than %2 characters.").arg(what).arg(MaxNameLength)};
    }
    if (name.front().isSpace() || name.back().isSpace()) {
        throw UsageProblem{QStringLiteral("The %1 must not begin or end with a blank.").arg(what)};
    }
    for (QChar c : name) {
        if (c.category() == QChar::Other_Control) {
            throw UsageProblem{
                QStringLiteral("The %1 must not contain control characters.").arg(what)};
        }
    }
}

// The words of a command: positional arguments and the flags it accepts.
struct Words {
    QStringList positional;
    QStringList flags;
};

Words Split(const QStringList& arguments, const QStringList& allowedFlags, int positionalCount) {
    Words words;
    bool onlyPositional = false;
    for (const QString& argument : arguments) {
        if (!onlyPositional && argument == QLatin1String("--")) {
            onlyPositional = true;
        } else if (!onlyPositional && argument.startsWith(QLatin1String("--"))) {
            if (!allowedFlags.contains(argument)) {
                throw UsageProblem{QStringLiteral("Unknown option %1.").arg(argument)};
            }
            words.flags << argument;
        } else {
            words.positional << argument;
        }
    }
    if (words.positional.size() != positionalCount) {
        throw UsageProblem{QStringLiteral("Wrong number of arguments.")};
    }
    return words;
}

int Report(Io& io, const EmbeddedDatabase::Outcome& outcome, const QString& done) {
    if (!outcome.ok) {
        io.err << "tolvane-admin: " << outcome.error << Qt::endl;
        return Failed;
    }
    io.out << done << Qt::endl;
    return Success;
}

std::optional<QString> AskPassword(Io& io, const QString& login, bool confirm) {
    const PasswordInput::Result r = PasswordInput::Read(
        io.inputFd, io.promptFd, QStringLiteral("Password for %1: ").arg(login), confirm);
    if (!r.ok) {
        io.err << "tolvane-admin: " << r.error << Qt::endl;
        return std::nullopt;
    }
    return r.password;
}

int Create(const QStringList& arguments, Io& io) {
    const Words words = Split(arguments, {QStringLiteral("--demo")}, 1);
    const bool demo = words.flags.contains(QStringLiteral("--demo"));
    const QString name = words.positional.at(0);
    if (name.trimmed().isEmpty()) {
        throw UsageProblem{QStringLiteral("The database file name must not be empty.")};
    }
    const QString path = EmbeddedDatabase::ResolvePath(name);
    if (QFileInfo::exists(path)) {
        io.err << "tolvane-admin: The file " << path << " exists already; nothing was changed."
               << Qt::endl;
        return Failed;
    }
    const QString firstLogin = QStringLiteral("sa");
    if (!demo) {
        const std::optional<QString> password = AskPassword(io, firstLogin, true);
        if (!password) {
            return Failed;
        }
        return Report(io, EmbeddedDatabase::Create(path, firstLogin, *password),
                      QStringLiteral("Created %1 with the login %2.").arg(path, firstLogin));
    }
    // The label dispatcher finds the data source by the same rule as the connection.
    const DemoPlant::Options options{DemoPlant::DefaultLabelFolder(),
                                     QDir::isAbsolutePath(name) ? path : name, OsUserName()};
    return Report(
        io,
        EmbeddedDatabase::Create(path, firstLogin, QString::fromLatin1(DemoPlant::Password),
                                 [&options](QSqlDatabase db) { DemoPlant::Fill(db, options); }),
        QStringLiteral("Created %1 with the demo plant; its logins (%2) have the password "
                       "\"%3\".")
            .arg(path, DemoPlant::Logins().join(QStringLiteral(", ")),
                 QString::fromLatin1(DemoPlant::Password)));
}

// add-login and set-password: a login name and a password read for it.
using LoginChange = EmbeddedDatabase::Outcome (*)(const QString& path, const QString& login,
                                                  const QString& password);

int ChangeLogin(const QStringList& arguments, Io& io, LoginChange change, const char* done) {
    const Words words = Split(arguments, {}, 2);
    const QString login = words.positional.at(1);
    CheckName(QStringLiteral("login name"), login);
    const QString path = EmbeddedDatabase::ResolvePath(words.positional.at(0));
    const std::optional<QString> password = AskPassword(io, login, true);
    if (!password) {
        return Failed;
    }
    return Report(io, change(path, login, *password), QString::fromLatin1(done).arg(login));
}

int AddLogin(const QStringList& arguments, Io& io) {
    return ChangeLogin(arguments, io, EmbeddedDatabase::AddLogin, "Login %1 added.");
}

int SetPassword(const QStringList& arguments, Io& io) {
    return ChangeLogin(arguments, io, EmbeddedDatabase::SetPassword, "Password of %1 set.");
}

int AddUser(const QStringList& arguments, Io& io) {
    const Words words =
        Split(arguments, {QStringLiteral("--administrator"), QStringLiteral("--inactive")}, 2);
    const QString user = words.positional.at(1);
    CheckName(QStringLiteral("user name"), user);
    const bool administrator = words.flags.contains(QStringLiteral("--administrator"));
    const bool active = !words.flags.contains(QStringLiteral("--inactive"));
    const QString path = EmbeddedDatabase::ResolvePath(words.positional.at(0));
    return Report(io, EmbeddedDatabase::AddUser(path, user, administrator, active),
                  QStringLiteral("User %1 added.").arg(user));
}

int Grant(const QStringList& arguments, Io& io) {
    const Words words = Split(arguments, {}, 3);
    const QString user = words.positional.at(1);
    const QString right = words.positional.at(2);
    CheckName(QStringLiteral("user name"), user);
    CheckName(QStringLiteral("right"), right);
    const QString path = EmbeddedDatabase::ResolvePath(words.positional.at(0));
    return Report(io, EmbeddedDatabase::Grant(path, user, right),
                  QStringLiteral("User %1 now holds \"%2\".").arg(user, right));
}

int Demo(const QStringList& arguments, Io& io) {
    Split(arguments, {}, 0);
    const DemoPlant::SetupResult r = DemoPlant::Setup();
    if (!r.ok) {
        io.err << "tolvane-admin: " << r.error << Qt::endl;
        return Failed;
    }
    io.out << r.report;
    io.out.flush();
    return Success;
}

int Help(const QStringList&, Io& io) {
    io.out << UsageText;
    io.out.flush();
    return Success;
}

}  // namespace

int Run(const QList<QByteArray>& rawArguments, Io& io) {
    using Command = std::function<int(const QStringList&, Io&)>;
    const std::map<QString, Command> commands = {
        {QStringLiteral("create"), Create},
        {QStringLiteral("add-login"), AddLogin},
        {QStringLiteral("set-password"), SetPassword},
        {QStringLiteral("add-user"), AddUser},
        {QStringLiteral("grant"), Grant},
        {QStringLiteral("demo"), Demo},
        {QStringLiteral("help"), Help},
        {QStringLiteral("--help"), Help},
    };
    try {
        QStringList arguments;
        for (const QByteArray& raw : rawArguments) {
            arguments << DecodeStrict(raw);
        }
        if (arguments.isEmpty()) {
            throw UsageProblem{QStringLiteral("No command given.")};
        }
        const QString name = arguments.takeFirst();
        const auto command = commands.find(name);
        if (command == commands.end()) {
            throw UsageProblem{QStringLiteral("Unknown command \"%1\".").arg(name)};
        }
        return command->second(arguments, io);
    } catch (const UsageProblem& problem) {
        io.err << "tolvane-admin: " << problem.message << "\n" << UsageText;
        io.err.flush();
        return UsageError;
    }
}

}  // namespace AdminCommands
