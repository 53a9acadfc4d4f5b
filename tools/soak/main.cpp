// tolvane-soak: many packing stations at once (scripts/soak.sh, docs/testing.md).
//
//   tolvane-soak station --server S --database D --user U --station CODE --journal FILE
//                        [--seconds N] [--dispatch-every K] [--data-source DS]
//                        [--max-cases M] [--seed X] [--outage-limit S]
//   tolvane-soak check --server S --database D --user U [--summary FILE]
//                      [--failover-at EPOCH-MS] [--backup-window BEGAN-MS,ENDED-MS]
//                      JOURNAL...
//
// The password is the first line of standard input, never an argument.
#include "SoakCheck.h"
#include "SoakStation.h"

#include <QCoreApplication>
#include <QHash>
#include <QTextStream>

#include <cstdio>
#include <string>

namespace {

// Holds the parsed command line: options keyed by name without the leading "--", the words that
// are not options, and whether every option had a value.
struct Arguments {
    QHash<QString, QString> options;
    QStringList rest;
    bool ok = true;
};

// Each word starting with "--" takes the next word as its value, even one that itself starts with
// "--"; a repeated option keeps its last value. For example "--seconds 30 a.jsonl b.jsonl" gives
// seconds=30 and rest {a.jsonl, b.jsonl}, while a trailing "--seed" with nothing after it clears
// ok.
Arguments Parse(const QStringList& words) {
    Arguments arguments;
    for (qsizetype i = 0; i < words.size(); ++i) {
        const QString& word = words.at(i);
        if (!word.startsWith(QStringLiteral("--"))) {
            arguments.rest << word;
        } else if (i + 1 < words.size()) {
            arguments.options.insert(word.mid(2), words.at(++i));
        } else {
            arguments.ok = false;
        }
    }
    return arguments;
}

// Reads standard input one character at a time up to the first newline or end of input, so empty
// input yields an empty password.
QString ReadPassword() {
    std::string line;
    int c = 0;
    while ((c = std::getchar()) != EOF && c != '\n')
        line.push_back(static_cast<char>(c));
    // Drops a carriage return so a password ending in CRLF reads the same as one ending in LF.
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return QString::fromStdString(line);
}

int Usage() {
    QTextStream(stderr)
        << "usage: tolvane-soak station --server S --database D --user U --station CODE "
           "--journal FILE [--seconds N] [--dispatch-every K] [--data-source DS] "
           "[--max-cases M] [--seed X] [--outage-limit S]\n"
           "       tolvane-soak check --server S --database D --user U [--summary FILE] "
           "[--failover-at EPOCH-MS] [--backup-window BEGAN-MS,ENDED-MS] JOURNAL...\n"
           "The password is read from the first line of standard input.\n";
    // Exit status 2 marks a usage error, apart from the 0 and 1 that the station returns.
    return 2;
}

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    // Drops the program name; the first remaining word is the command and the rest are parsed as
    // options.
    QStringList words = QCoreApplication::arguments().mid(1);
    if (words.isEmpty())
        return Usage();
    const QString command = words.takeFirst();
    const Arguments arguments = Parse(words);
    const auto& o = arguments.options;
    // Both commands need these three options, so they are checked before the command is chosen.
    for (const char* required : {"server", "database", "user"}) {
        if (!o.contains(QString::fromLatin1(required)))
            return Usage();
    }
    if (!arguments.ok)
        return Usage();
    if (command == QLatin1String("station")) {
        if (!o.contains(QStringLiteral("station")) || !o.contains(QStringLiteral("journal")))
            return Usage();
        SoakStationOptions station;
        station.server = o.value(QStringLiteral("server"));
        station.database = o.value(QStringLiteral("database"));
        station.user = o.value(QStringLiteral("user"));
        station.station = o.value(QStringLiteral("station"));
        station.journal = o.value(QStringLiteral("journal"));
        station.dataSource = o.value(QStringLiteral("data-source"));
        // A value that is not a number converts to 0, so "--seconds x" runs for no time instead of
        // the default.
        station.seconds = o.value(QStringLiteral("seconds"), QStringLiteral("60")).toInt();
        station.dispatchEvery = o.value(QStringLiteral("dispatch-every"), "0").toInt();
        // The clamp keeps at least one case per print, and at least one second of tolerated outage
        // below, whatever number is given.
        station.maxCases = std::max(1, o.value(QStringLiteral("max-cases"), "20").toInt());
        // Without "--seed" the station gets seed 1, not the 0 that SoakStationOptions starts with.
        station.seed = o.value(QStringLiteral("seed"), "1").toUInt();
        station.outageLimitSeconds =
            std::max(1, o.value(QStringLiteral("outage-limit"), "120").toInt());
        station.password = ReadPassword();
        return RunSoakStation(station);
    }
    if (command == QLatin1String("check")) {
        SoakCheckOptions check;
        check.server = o.value(QStringLiteral("server"));
        check.database = o.value(QStringLiteral("database"));
        check.user = o.value(QStringLiteral("user"));
        check.summaryPath = o.value(QStringLiteral("summary"));
        check.failoverAtMs = o.value(QStringLiteral("failover-at"), "0").toLongLong();
        // "--backup-window 1000,2000" splits into two parts and sets both bounds; any other count
        // of parts, including an absent option, leaves both fields as SoakCheckOptions sets them.
        const QStringList window = o.value(QStringLiteral("backup-window")).split(u',');
        if (window.size() == 2) {
            check.backupBeganMs = window.at(0).toLongLong();
            check.backupEndedMs = window.at(1).toLongLong();
        }
        // Every word that is not an option or an option's value is taken as a journal path to
        // check.
        check.journals = arguments.rest;
        check.password = ReadPassword();
        return RunSoakCheck(check);
    }
    return Usage();
}
