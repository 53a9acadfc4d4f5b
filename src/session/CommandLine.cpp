#include "CommandLine.h"

#include "Platform.h"
#include "Text.h"

#include <QCoreApplication>

namespace {

const QString kStationOption = QStringLiteral("-STATION:");
const QString kBarTenderOption = QStringLiteral("-BTPATH=");
const QString kPlantOption = QStringLiteral("-PLANT");

// The platform call is given room for this many characters (its terminating NUL
// included); a longer name does not fit and the call fails.
constexpr int kUserNameBuffer = 255;

// The value of `option` (letter case ignored): from the character after it up to the
// first `stop` character at or after that one, or to the end; trimmed. nullopt when the
// option is absent.
std::optional<QString> OptionValue(const QString& commandLine, const QString& option, QChar stop) {
    const qsizetype at = commandLine.indexOf(option, 0, Qt::CaseInsensitive);
    if (at < 0)
        return std::nullopt;
    const qsizetype start = at + option.size();
    const qsizetype end = commandLine.indexOf(stop, start);
    const QString value = end < 0 ? commandLine.mid(start) : commandLine.mid(start, end - start);
    return TrimBlanks(value);
}

}  // namespace

QString ParseStationCode(const QString& commandLine) {
    if (const auto code = OptionValue(commandLine, kStationOption, u' '))
        return *code;
    return OsUserName();
}

bool ParsePlantMode(const QString& commandLine) {
    return commandLine.toUpper().contains(kPlantOption);
}

QString ParseBarTenderPath(const QString& commandLine, const QString& defaultPath) {
    return OptionValue(commandLine, kBarTenderOption, u'-').value_or(defaultPath);
}

bool HasOption(const QString& commandLine, const QString& option) {
    return commandLine.contains(option, Qt::CaseInsensitive);
}

QString DefaultBarTenderPath() {
    // Tolvane's own label designer, built and installed beside tolvane.
    return u'"' + QCoreApplication::applicationDirPath() + QStringLiteral("/tolvane-designer") +
           u'"';
}

QString CleanOsUserName(const QString& raw) {
    QString name = TrimBlanks(raw);
    name.remove(u'\r');
    name.remove(QChar(u'\0'));
    return TrimBlanks(name);
}

QString OsUserName() {
    const QString raw = Platform::RawOsUserName();
    if (raw.size() >= kUserNameBuffer)
        return QString();
    return CleanOsUserName(raw);
}

QString JoinArguments(const QStringList& arguments) {
    return arguments.join(u' ');
}
