/*
 * Carries out the administration tool's commands. Run decodes every raw argument as strict UTF-8,
 * looks up the first word in a fixed table and passes the remaining words to that command. Each
 * command splits its words with Split against its own Grammar and checks names and files. It then
 * calls TakeTarget, which resolves a database file or gathers the server options and reads the
 * role's password, so that password is always asked before a login's password. Each command ends
 * by reporting through Done. An ArgumentError ends with the usage text and UsageError; any other
 * TolvaneError ends with Failed.
 */
#include "AdminCommands.h"

#include "AdminError.h"
#include "DemoPlant.h"
#include "EmbeddedBackup.h"
#include "EmbeddedDatabase.h"
#include "LabelJobHistory.h"
#include "PasswordInput.h"
#include "ServerDatabase.h"

#include "CommandLine.h"
#include "PlantExport.h"
#include "PlantImport.h"
#include "PlantKinds.h"

#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QStringDecoder>
#include <QStringList>

#include <functional>
#include <map>

namespace AdminCommands {
namespace {

// CheckName compares this against QString::size, so it counts UTF-16 units: a character outside
// the Basic Multilingual Plane counts as two, and exactly 128 units is still accepted.
constexpr int MaxNameLength = 128;
// The limit AddStation applies to --description, measured in UTF-16 units as well.
constexpr int MaxDescriptionLength = 255;

// Written to standard output by help and --help, and to standard error after the message of every
// ArgumentError.
const char* const UsageText =
    "Usage:\n"
    "  tolvane-admin create [--demo] TARGET      create a database (empty or the demo plant)\n"
    "  tolvane-admin add-login TARGET [--labels] LOGIN\n"
    "                                            add a login; its password is read\n"
    "                                            (--labels: the label dispatcher's, which\n"
    "                                            only reads)\n"
    "  tolvane-admin set-password TARGET LOGIN   set a login's password; it is read\n"
    "  tolvane-admin add-user TARGET USER [--administrator] [--inactive]\n"
    "                                            add an application user\n"
    "  tolvane-admin grant TARGET USER RIGHT     give a user a right\n"
    "  tolvane-admin revoke TARGET USER RIGHT    take a right from a user\n"
    "  tolvane-admin add-station TARGET CODE [--port COMn|NONE] [--settings 9600,N,8,1]\n"
    "                [--description TEXT] [--deleted]\n"
    "                                            add a packing station\n"
    "  tolvane-admin delete-station TARGET CODE  mark an active station deleted\n"
    "  tolvane-admin history TARGET [--grade CODE] [--case N] [--since YYYY-MM-DD]\n"
    "                                            the label jobs, newest first, as CSV\n"
    "  tolvane-admin import TARGET [--check] [--kind KIND] FILE...\n"
    "                                            take a plant's data in from CSV files\n"
    "  tolvane-admin export TARGET FOLDER [KIND...]\n"
    "                                            write a plant's data out as CSV files\n"
    "  tolvane-admin backup FILE BACKUP          copy an embedded database while stations work,\n"
    "                                            checked, into the new file BACKUP\n"
    "  tolvane-admin restore BACKUP FILE         put a backup in place of an embedded database\n"
    "                                            no station has open (the old one is kept)\n"
    "  tolvane-admin demo                        create the demo plant if it is missing\n"
    "  tolvane-admin help                        show this text\n"
    "TARGET is FILE: an embedded database, an absolute path or a file name in the data\n"
    "folder; or a database on a PostgreSQL server:\n"
    "  --server HOST[:PORT][,HOST[:PORT]...] --database NAME --admin ROLE [--no-password]\n"
    "(a primary and its standbys: the one that writes is used).\n"
    "The role's password is read first (--no-password: PostgreSQL's password file,\n"
    "PGPASSFILE or ~/.pgpass, supplies it), then a login's password.\n"
    "Passwords are typed at the terminal (not shown), or read from standard input a line\n"
    "each when it is not a terminal; never from the command line.\n"
    "KIND is one of production-settings, units, location-types, companies, locations,\n"
    "grade-types, case-profiles, grades, runs, run-grades; a FILE is named after its kind\n"
    "(grades.csv).\n";

// A stateless decoder judges each argument on its own. An invalid byte sequence makes the whole
// command be refused rather than turned into replacement characters.
QString DecodeStrict(const QByteArray& bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder(bytes);
    if (decoder.hasError()) {
        throw ArgumentError(QStringLiteral("An argument is not valid UTF-8 text."));
    }
    return text;
}

// Names that the login screen must be able to match: it trims what is typed.
void CheckName(const QString& what, const QString& name) {
    // Trimming first means an all-blank name such as "   " is refused as empty, not as beginning
    // with a blank. It also ensures front() and back() below are called on a non-empty string.
    if (name.trimmed().isEmpty()) {
        throw ArgumentError(QStringLiteral("The %1 must not be empty.").arg(what));
    }
    if (name.size() > MaxNameLength) {
        throw ArgumentError(
            QStringLiteral("The %1 is longer than %2 characters.").arg(what).arg(MaxNameLength));
    }
    if (name.front().isSpace() || name.back().isSpace()) {
        throw ArgumentError(QStringLiteral("The %1 must not begin or end with a blank.").arg(what));
    }
    for (QChar c : name) {
        // Other_Control covers the C0 and C1 control characters, such as tab and newline, anywhere
        // in the name. Format characters and other Unicode blanks pass.
        if (c.category() == QChar::Other_Control) {
            throw ArgumentError(
                QStringLiteral("The %1 must not contain control characters.").arg(what));
        }
    }
}

// The options that name a database on a server instead of a file.
const QString ServerOption = QStringLiteral("--server");
// Split adds these three valued options and --no-password to every grammar that takes a target.
const QString DatabaseOption = QStringLiteral("--database");
const QString AdminOption = QStringLiteral("--admin");
const QString NoPasswordFlag = QStringLiteral("--no-password");

// What a command accepts besides its positional arguments.
struct Grammar {
    // With --server there is no FILE, so Split expects one fewer: grant's 3 becomes 2 (USER
    // RIGHT).
    int positionalCount = 0;   // FILE included, for a command with a target
    bool takesTarget = true;   // FILE, or the server options instead of it
    QStringList flags;         // options without a value
    QStringList valued;        // options with a value: --name VALUE or --name=VALUE
    // When true, Import and Export accept any number of extra files or kinds beyond this count.
    bool moreAllowed = false;  // positionalCount is the least number of positional arguments
};

// The words of a command: positional arguments, the flags and the option values given.
struct Words {
    QStringList positional;
    QStringList flags;
    QMap<QString, QString> values;

    bool Has(const QString& flag) const { return flags.contains(flag); }
    // Server mode is decided only by a value given for --server. The other server options without
    // it are refused by Split.
    bool IsServer() const { return values.contains(ServerOption); }
};

// The grammar is taken by value, so the target options appended here stay local. Example for
// add-login with {2, true, {--labels}}: "db.sqlite --labels bob" gives positional [db.sqlite, bob]
// and flags [--labels]; "--server h --database d --admin r bob" gives positional [bob] against an
// expected 1.
Words Split(const QStringList& arguments, Grammar grammar) {
    if (grammar.takesTarget) {
        grammar.flags << NoPasswordFlag;
        grammar.valued << ServerOption << DatabaseOption << AdminOption;
    }
    Words words;
    bool onlyPositional = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        // A word with one dash, or a lone "-", is positional. After "--", every word is positional
        // even if it starts with "--".
        if (onlyPositional || !argument.startsWith(QLatin1String("--"))) {
            words.positional << argument;
        } else if (argument == QLatin1String("--")) {
            onlyPositional = true;
        } else if (grammar.flags.contains(argument)) {
            words.flags << argument;
        } else if (const QString name = argument.section(u'=', 0, 0);
                   grammar.valued.contains(name)) {
            const bool inline_ = argument.contains(u'=');
            // The separate form takes the next word as the value even when it starts with "--".
            // The inline form accepts an empty value, as in "--port=".
            if (!inline_ && i + 1 >= arguments.size()) {
                throw ArgumentError(QStringLiteral("The option %1 needs a value.").arg(name));
            }
            // Giving the same option twice is refused, including once inline and once separately.
            if (words.values.contains(name)) {
                throw ArgumentError(QStringLiteral("The option %1 is given twice.").arg(name));
            }
            // mid skips the name and its '='. "--settings=9600,N,8,1" yields "9600,N,8,1", and any
            // later '=' stays in the value.
            words.values.insert(name, inline_ ? argument.mid(name.size() + 1) : arguments.at(++i));
        } else {
            throw ArgumentError(QStringLiteral("Unknown option %1.").arg(argument));
        }
    }
    const bool server = words.IsServer();
    if (!server && (words.values.contains(DatabaseOption) || words.values.contains(AdminOption) ||
                    words.Has(NoPasswordFlag))) {
        throw ArgumentError(
            QStringLiteral("--database, --admin and --no-password go with --server."));
    }
    // Example for grant: the file form needs FILE USER RIGHT, 3 words; with --server it needs USER
    // RIGHT, 2 words. With moreAllowed, these are the least numbers of words.
    const qsizetype expected = grammar.positionalCount - (server ? 1 : 0);
    if (grammar.moreAllowed ? words.positional.size() < expected
                            : words.positional.size() != expected) {
        throw ArgumentError(QStringLiteral("Wrong number of arguments."));
    }
    return words;
}

// A command carried out: what was done, on standard output.
int Done(Io& io, const QString& done) {
    // Qt::endl also flushes, so the report appears even if a later step fails.
    io.out << done << Qt::endl;
    return Success;
}

QString AskPassword(Io& io, const QString& whose, bool confirm) {
    return PasswordInput::Read(io.inputFd, io.promptFd,
                               QStringLiteral("Password for %1: ").arg(whose), confirm);
}

// The embedded database file that FILE names.
QString FilePath(const QString& name) {
    // Blank names are refused here before ResolvePath decides where the file lies.
    if (name.trimmed().isEmpty()) {
        throw ArgumentError(QStringLiteral("The database file name must not be empty."));
    }
    return EmbeddedDatabase::ResolvePath(name);
}

// The database a command works on, taken from its words (FILE is the first positional
// argument). The administrator's password of a server is read here, before any other.
AdminDatabase::Target TakeTarget(Words& words, Io& io) {
    AdminDatabase::Target target;
    if (!words.IsServer()) {
        // takeFirst removes FILE from the positional words. This is why callers take their own
        // words from the end (last, size() - 2), which gives the same words in either form.
        target.file = FilePath(words.positional.takeFirst());
        return target;
    }
    // Both options are required with --server. The message names the first one missing, --database
    // before --admin.
    for (const QString& option : {DatabaseOption, AdminOption}) {
        if (!words.values.contains(option)) {
            throw ArgumentError(QStringLiteral("--server needs %1 as well.").arg(option));
        }
    }
    target.server = words.values.value(ServerOption);
    target.database = words.values.value(DatabaseOption);
    target.adminRole = words.values.value(AdminOption);
    // The whole --server text, with its list of hosts, goes through the name rules, so blanks at
    // its ends or control characters refuse it.
    CheckName(QStringLiteral("server"), target.server);
    CheckName(QStringLiteral("database name"), target.database);
    CheckName(QStringLiteral("administrator role"), target.adminRole);
    // With --no-password, adminPassword keeps its default empty value and no prompt is shown.
    if (!words.Has(NoPasswordFlag)) {
        target.adminPassword = AskPassword(
            io, QStringLiteral("the role %1 on %2").arg(target.adminRole, target.server), false);
    }
    return target;
}

int CreateFile(const Words& words, Io& io) {
    const bool demo = words.Has(QStringLiteral("--demo"));
    // The file form reads FILE directly rather than through TakeTarget, because no server password
    // is needed.
    const QString name = words.positional.at(0);
    const QString path = FilePath(name);
    // Refused before a password is asked for.
    EmbeddedDatabase::RefuseExisting(path);
    // The first login of a new empty database is always named sa. Its password is typed twice
    // (confirm true).
    const QString firstLogin = QStringLiteral("sa");
    if (!demo) {
        EmbeddedDatabase::Create(path, firstLogin, AskPassword(io, firstLogin, true));
        return Done(io, QStringLiteral("Created %1 with the login %2.").arg(path, firstLogin));
    }
    // The label dispatcher finds the data source by the same rule as the connection.
    const DemoPlant::Options options{DemoPlant::DefaultLabelFolder(),
                                     QDir::isAbsolutePath(name) ? path : name, OsUserName()};
    // The demo plant gets the fixed demo password for its logins, so no prompt is shown.
    EmbeddedDatabase::Create(path, firstLogin, QString::fromLatin1(DemoPlant::Password),
                             [&options](QSqlDatabase db) { DemoPlant::Fill(db, options); });
    return Done(io,
                QStringLiteral("Created %1 with the demo plant; its logins (%2) have the password "
                               "\"%3\".")
                    .arg(path, DemoPlant::Logins().join(QStringLiteral(", ")),
                         QString::fromLatin1(DemoPlant::Password)));
}

int CreateOnServer(Words& words, Io& io) {
    const bool demo = words.Has(QStringLiteral("--demo"));
    const AdminDatabase::Target target = TakeTarget(words, io);
    // Left empty unless --demo is given, in which case Create receives a filler that also writes
    // the server logins.
    EmbeddedDatabase::Filler fill;
    QStringList keptRoles;
    if (demo) {
        // Stations read labels through a PostgreSQL service of the database's name.
        const DemoPlant::Options options{DemoPlant::DefaultLabelFolder(), target.database,
                                         OsUserName()};
        // options is captured by value. keptRoles is captured by reference and is filled only when
        // Create runs the filler: the roles the server already had.
        fill = [options, &keptRoles](QSqlDatabase db) {
            DemoPlant::Fill(db, options);
            keptRoles = DemoPlant::WriteServerLogins(db);
        };
    }
    // When the schema is already current, the command reports it and returns before any demo login
    // report.
    if (ServerDatabase::Create(target, fill) == ServerDatabase::CreateResult::AlreadyUpToDate) {
        return Done(io, QStringLiteral("%1 is already up to date; nothing was changed.")
                            .arg(target.Describe(true)));
    }
    if (!demo) {
        return Done(io, QStringLiteral("Created the Tolvane schema in %1.").arg(target.Describe()));
    }
    // Only demo logins that did not exist before were made with the demo password. Example: logins
    // [a, b, c] with b already on the server leaves [a, c] here.
    QStringList made = DemoPlant::Logins();
    for (const QString& kept : keptRoles) {
        made.removeAll(kept);
    }
    QString done = QStringLiteral("Created the demo plant in %1.").arg(target.Describe());
    if (!made.isEmpty()) {
        done += QStringLiteral(
                    " Its logins %1 are roles of the whole server with the password "
                    "\"%2\": drop them before real work.")
                    .arg(made.join(QStringLiteral(", ")), QString::fromLatin1(DemoPlant::Password));
    }
    if (!keptRoles.isEmpty()) {
        done += QStringLiteral(
                    " The server had the roles %1 already; they were left as they "
                    "are (not given the demo password nor the use of this database).")
                    .arg(keptRoles.join(QStringLiteral(", ")));
    }
    return Done(io, done);
}

int Create(const QStringList& arguments, Io& io) {
    // The file form needs only FILE; with --server, no positional word is allowed.
    Words words = Split(arguments, {1, true, {QStringLiteral("--demo")}, {}});
    return words.IsServer() ? CreateOnServer(words, io) : CreateFile(words, io);
}

const QString LabelsFlag = QStringLiteral("--labels");

int AddLogin(const QStringList& arguments, Io& io) {
    Words words = Split(arguments, {2, true, {LabelsFlag}, {}});
    const QString login = words.positional.last();
    CheckName(QStringLiteral("login name"), login);
    // Read before TakeTarget removes FILE. Flags are not positional, so the order does not matter
    // here.
    const bool labels = words.Has(LabelsFlag);
    const AdminDatabase::Target target = TakeTarget(words, io);
    // The login's password is asked after TakeTarget, so with --server the role's password comes
    // first. The password is typed twice.
    AdminDatabase::AddLogin(
        target, login, AskPassword(io, login, true),
        labels ? AdminDatabase::LoginFor::LabelDispatcher : AdminDatabase::LoginFor::Station);
    return Done(io, labels ? QStringLiteral("Login %1 added for the label dispatcher (it only "
                                            "reads the labels' data).")
                                 .arg(login)
                           : QStringLiteral("Login %1 added.").arg(login));
}

int SetPassword(const QStringList& arguments, Io& io) {
    Words words = Split(arguments, {2, true, {}, {}});
    const QString login = words.positional.last();
    CheckName(QStringLiteral("login name"), login);
    const AdminDatabase::Target target = TakeTarget(words, io);
    AdminDatabase::SetPassword(target, login, AskPassword(io, login, true));
    return Done(io, QStringLiteral("Password of %1 set.").arg(login));
}

int AddUser(const QStringList& arguments, Io& io) {
    Words words =
        Split(arguments,
              {2, true, {QStringLiteral("--administrator"), QStringLiteral("--inactive")}, {}});
    const QString user = words.positional.last();
    CheckName(QStringLiteral("user name"), user);
    const bool administrator = words.Has(QStringLiteral("--administrator"));
    const bool active = !words.Has(QStringLiteral("--inactive"));
    // TakeTarget runs after the user name and flags are checked, so a bad name is refused before
    // any password prompt.
    AdminDatabase::AddUser(TakeTarget(words, io), user, administrator, active);
    return Done(io, QStringLiteral("User %1 added.").arg(user));
}

int Grant(const QStringList& arguments, Io& io) {
    Words words = Split(arguments, {3, true, {}, {}});
    // USER is second to last and RIGHT is last in both forms, since FILE, when given, comes first.
    const QString user = words.positional.at(words.positional.size() - 2);
    const QString right = words.positional.last();
    CheckName(QStringLiteral("user name"), user);
    CheckName(QStringLiteral("right"), right);
    AdminDatabase::Grant(TakeTarget(words, io), user, right);
    return Done(io, QStringLiteral("User %1 now holds \"%2\".").arg(user, right));
}

int Revoke(const QStringList& arguments, Io& io) {
    Words words = Split(arguments, {3, true, {}, {}});
    const QString user = words.positional.at(words.positional.size() - 2);
    const QString right = words.positional.last();
    CheckName(QStringLiteral("user name"), user);
    CheckName(QStringLiteral("right"), right);
    // Revoke reports whether the user held the right, which chooses the message.
    const bool held = AdminDatabase::Revoke(TakeTarget(words, io), user, right);
    return Done(
        io,
        held
            ? QStringLiteral("User %1 no longer holds \"%2\".").arg(user, right)
            : QStringLiteral("User %1 did not hold \"%2\"; nothing was changed.").arg(user, right));
}

const QString PortOption = QStringLiteral("--port");
const QString SettingsOption = QStringLiteral("--settings");
const QString DescriptionOption = QStringLiteral("--description");

int AddStation(const QStringList& arguments, Io& io) {
    Words words = Split(
        arguments,
        {2, true, {QStringLiteral("--deleted")}, {PortOption, SettingsOption, DescriptionOption}});
    const QString code = words.positional.last();
    CheckName(QStringLiteral("station code"), code);
    AdminDatabase::StationSettings settings;
    settings.deleted = words.Has(QStringLiteral("--deleted"));
    if (words.values.contains(PortOption)) {
        // Without --port or --settings, the values StationSettings starts with are kept.
        // ParseLineSettings writes into settings in place.
        settings.port = AdminDatabase::ParsePort(words.values.value(PortOption));
    }
    if (words.values.contains(SettingsOption)) {
        AdminDatabase::ParseLineSettings(words.values.value(SettingsOption), settings);
    }
    // A missing --description gives an empty, non-null text. Unlike names, blanks at the ends are
    // allowed here.
    settings.description = words.values.value(DescriptionOption, QString::fromLatin1(""));
    if (settings.description.size() > MaxDescriptionLength) {
        throw ArgumentError(QStringLiteral("The description is longer than %1 characters.")
                                .arg(MaxDescriptionLength));
    }
    for (QChar c : settings.description) {
        if (c.category() == QChar::Other_Control) {
            throw ArgumentError(
                QStringLiteral("The description must not contain control characters."));
        }
    }
    // The target, and its password, comes only after every station value has been checked.
    AdminDatabase::AddStation(TakeTarget(words, io), code, settings);
    return Done(io, QStringLiteral("Station %1 added%2.")
                        .arg(code, settings.deleted ? QStringLiteral(" (deleted)") : QString()));
}

int DeleteStation(const QStringList& arguments, Io& io) {
    Words words = Split(arguments, {2, true, {}, {}});
    const QString code = words.positional.last();
    CheckName(QStringLiteral("station code"), code);
    AdminDatabase::DeleteStation(TakeTarget(words, io), code);
    return Done(io, QStringLiteral("Station %1 marked deleted.").arg(code));
}

int History(const QStringList& arguments, Io& io) {
    // The valued options are those LabelJobHistory::Options lists. ReadFilter checks them before
    // TakeTarget, so a bad filter is refused before any password prompt.
    Words words = Split(arguments, {1, true, {}, LabelJobHistory::Options()});
    const LabelJobHistory::Filter filter = LabelJobHistory::ReadFilter(words.values);
    // The CSV goes to standard output with no Done line after it, so the output holds only CSV.
    LabelJobHistory::WriteCsv(TakeTarget(words, io), filter, io.out);
    return Success;
}

const QString CheckFlag = QStringLiteral("--check");
const QString KindOption = QStringLiteral("--kind");

// The positional arguments after TARGET (a file target is the first one).
QStringList AfterTarget(const Words& words) {
    // For a file target, FILE is still first here, because TakeTarget has not yet removed it.
    return words.IsServer() ? words.positional : words.positional.mid(1);
}

// Matching ignores case and returns the spelling from PlantKinds::Names. Example: "Grades" gives
// "grades".
QString KnownKind(const QString& name) {
    const QStringList kinds = PlantKinds::Names();
    for (const QString& kind : kinds) {
        if (kind.compare(name, Qt::CaseInsensitive) == 0) {
            return kind;
        }
    }
    throw ArgumentError(QStringLiteral("There is no kind \"%1\"; the kinds are %2.")
                            .arg(name, kinds.join(QStringLiteral(", "))));
}

// The files of an import with their kinds: --kind's for all of them, or each one's name.
QVector<PlantData::ImportFile> ImportFiles(const Words& words) {
    // --kind is checked once and applies to every file. An empty kindOption means each file's kind
    // comes from its name.
    const QString kindOption =
        words.values.contains(KindOption) ? KnownKind(words.values.value(KindOption)) : QString();
    QVector<PlantData::ImportFile> files;
    for (const QString& path : AfterTarget(words)) {
        // KindOfFile gives an empty kind for a name that fits no kind, which refuses the whole
        // import before anything is read.
        const QString kind = kindOption.isEmpty() ? PlantKinds::KindOfFile(path) : kindOption;
        if (kind.isEmpty()) {
            throw ArgumentError(
                QStringLiteral("The file %1 is not named after a kind (%2.csv); rename it or "
                               "give --kind.")
                    .arg(path, PlantKinds::Names().join(QStringLiteral(".csv, "))));
        }
        files.append({path, kind});
    }
    return files;
}

int Import(const QStringList& arguments, Io& io) {
    // moreAllowed: a file target needs FILE and at least one import file; a server target needs at
    // least one import file.
    Words words = Split(arguments, {2, true, {CheckFlag}, {KindOption}, true});
    // Files and kinds are settled before TakeTarget, so a misnamed file is refused before any
    // password prompt.
    const QVector<PlantData::ImportFile> files = ImportFiles(words);
    const bool check = words.Has(CheckFlag);
    const AdminDatabase::Target target = TakeTarget(words, io);
    AdminDatabase::Transaction transaction(target);
    const QVector<PlantData::KindSummary> summaries =
        PlantData::Import(transaction.Db(), files,
                          check ? PlantData::ImportMode::Check : PlantData::ImportMode::Write);
    // One line per kind. Example in write mode: "grades: 3 inserted, 1 updated, 5 unchanged". In
    // check mode the words become "to insert" and "to update".
    for (const PlantData::KindSummary& summary : summaries) {
        io.out << QStringLiteral("%1: %2 %3, %4 %5, %6 unchanged\n")
                      .arg(summary.kind)
                      .arg(summary.inserted)
                      .arg(check ? QStringLiteral("to insert") : QStringLiteral("inserted"))
                      .arg(summary.updated)
                      .arg(check ? QStringLiteral("to update") : QStringLiteral("updated"))
                      .arg(summary.unchanged);
    }
    // Check mode returns before Commit, so the transaction is never committed.
    if (check) {
        return Done(
            io, QStringLiteral("Checked against %1; nothing was written.").arg(target.Describe()));
    }
    transaction.Commit();
    return Done(io, QStringLiteral("Imported into %1.").arg(target.Describe()));
}

int Export(const QStringList& arguments, Io& io) {
    // At least FILE and FOLDER with a file target, or FOLDER alone with --server. Kinds are
    // optional.
    Words words = Split(arguments, {2, true, {}, {}, true});
    const QStringList rest = AfterTarget(words);
    // first() has a word to return because Split has already checked the count.
    const QString folder = rest.first();
    if (folder.trimmed().isEmpty()) {
        throw ArgumentError(QStringLiteral("The folder name must not be empty."));
    }
    QStringList kinds;
    // Each kind is checked and spelled canonically before the password is asked. An empty list is
    // passed on as it stands.
    for (const QString& kind : rest.mid(1)) {
        kinds << KnownKind(kind);
    }
    const AdminDatabase::Target target = TakeTarget(words, io);
    AdminDatabase::Transaction transaction(target);
    const QVector<PlantData::ExportedFile> files =
        PlantData::Export(transaction.Db(), folder, kinds);
    transaction.Commit();  // only a schema brought up to date was changed
    QStringList written;
    for (const PlantData::ExportedFile& file : files) {
        // Example: a file with one row is listed as "grades.csv (1 row)". The path is shortened to
        // its file name.
        written << QStringLiteral("%1 (%2 %3)")
                       .arg(QFileInfo(file.path).fileName())
                       .arg(file.rows)
                       .arg(file.rows == 1 ? QStringLiteral("row") : QStringLiteral("rows"));
    }
    return Done(io, QStringLiteral("Wrote %1 into %2 from %3.")
                        .arg(written.join(QStringLiteral(", ")), folder, target.Describe()));
}

// backup and restore: an embedded database and a backup file, in the command's order.
struct BackupFiles {
    QString database;
    QString backup;
};

// backupFirst picks the argument order: backup is FILE BACKUP (false), restore is BACKUP FILE
// (true).
BackupFiles TakeBackupFiles(const QStringList& arguments, bool backupFirst) {
    // The grammar takes a target so that --server is accepted here and then refused with an
    // explanation, rather than as an unknown option.
    const Words words = Split(arguments, {2, true, {}, {}});
    if (words.IsServer()) {
        throw ArgumentError(
            QStringLiteral("A database on a PostgreSQL server is backed up and restored with "
                           "PostgreSQL's own tools: pg_dump -Fc and pg_restore, or continuous "
                           "archiving (docs/install.md, \"Backups\")."));
    }
    const QString backup = words.positional.at(backupFirst ? 0 : 1);
    if (backup.trimmed().isEmpty()) {
        throw ArgumentError(QStringLiteral("The backup file name must not be empty."));
    }
    // The database name follows the same rules as any FILE. The backup name is made absolute
    // against the working folder, not the data folder.
    return {FilePath(words.positional.at(backupFirst ? 1 : 0)),
            QFileInfo(backup).absoluteFilePath()};
}

// Builds the figures of a checked copy that Backup and Restore both report.
QString CopyFigures(const EmbeddedBackup::CheckedCopy& copy) {
    return QStringLiteral(
               "schema version %1, %2 cases; SQLite's integrity check found nothing "
               "wrong")
        .arg(copy.schemaVersion)
        .arg(copy.cases);
}

int Backup(const QStringList& arguments, Io& io) {
    const BackupFiles files = TakeBackupFiles(arguments, false);
    const EmbeddedBackup::CheckedCopy copy = EmbeddedBackup::Backup(files.database, files.backup);
    return Done(io, QStringLiteral("Backed up %1 into %2: %3.")
                        .arg(files.database, files.backup, CopyFigures(copy)));
}

int Restore(const QStringList& arguments, Io& io) {
    const BackupFiles files = TakeBackupFiles(arguments, true);
    const EmbeddedBackup::CheckedCopy copy = EmbeddedBackup::Restore(files.backup, files.database);
    QString done = QStringLiteral("Restored %1 from %2: %3.")
                       .arg(files.database, files.backup, CopyFigures(copy));
    // replacedKeptAs is empty when no earlier database was replaced, and then the sentence is left
    // out.
    if (!copy.replacedKeptAs.isEmpty()) {
        done += QStringLiteral(" The database it replaced is kept as %1.").arg(copy.replacedKeptAs);
    }
    return Done(io, done);
}

int Demo(const QStringList& arguments, Io& io) {
    // Called only to refuse any argument: no positional words and no target options are accepted.
    Split(arguments, {0, false, {}, {}});
    // Setup's text has no Qt::endl, so the stream is flushed by hand.
    io.out << DemoPlant::Setup();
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
    // help and --help lead to the same command. Lookup is exact and case-sensitive.
    const std::map<QString, Command> commands = {
        {QStringLiteral("create"), Create},
        {QStringLiteral("add-login"), AddLogin},
        {QStringLiteral("set-password"), SetPassword},
        {QStringLiteral("add-user"), AddUser},
        {QStringLiteral("grant"), Grant},
        {QStringLiteral("revoke"), Revoke},
        {QStringLiteral("add-station"), AddStation},
        {QStringLiteral("delete-station"), DeleteStation},
        {QStringLiteral("history"), History},
        {QStringLiteral("import"), Import},
        {QStringLiteral("export"), Export},
        {QStringLiteral("backup"), Backup},
        {QStringLiteral("restore"), Restore},
        {QStringLiteral("demo"), Demo},
        {QStringLiteral("help"), Help},
        {QStringLiteral("--help"), Help},
    };
    try {
        QStringList arguments;
        for (const QByteArray& raw : rawArguments) {
            // Every argument is decoded before the command is looked up, so invalid UTF-8 anywhere
            // is refused, even after an unknown command.
            arguments << DecodeStrict(raw);
        }
        if (arguments.isEmpty()) {
            throw ArgumentError(QStringLiteral("No command given."));
        }
        const QString name = arguments.takeFirst();
        const auto command = commands.find(name);
        if (command == commands.end()) {
            throw ArgumentError(QStringLiteral("Unknown command \"%1\".").arg(name));
        }
        // The command receives its words without its own name.
        return command->second(arguments, io);
    } catch (const ArgumentError& e) {
        // ArgumentError is caught first and always adds the usage text. The other errors print
        // only their message.
        io.err << "tolvane-admin: " << e.message() << "\n" << UsageText;
        io.err.flush();
        // UsageError marks a command line that was refused. Failed marks a command that was
        // understood but could not be carried out.
        return UsageError;
    } catch (const TolvaneError& e) {
        // Nothing was changed: every change is one transaction, and a new file appears
        // only complete.
        io.err << "tolvane-admin: " << e.message() << Qt::endl;
        return Failed;
    }
}

}  // namespace AdminCommands
