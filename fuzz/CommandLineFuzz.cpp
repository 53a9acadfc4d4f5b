// The command lines of tolvane (station, plant mode, designer path) and of the label
// designer over any arguments (the input split at NUL bytes, as a program's arguments are:
// none of them can hold a NUL).
#include "FuzzSupport.h"

#include "CommandLine.h"
#include "DesignerArguments.h"

#include <QStringList>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    QStringList arguments;
    for (const QByteArray& argument : Fuzz::Bytes(data, size).split('\0')) {
        arguments << QString::fromLocal8Bit(argument);
    }
    const QString text = arguments.join(u' ');
    const QString commandLine = JoinArguments(arguments);
    (void)ParsePlantMode(commandLine);
    (void)HasOption(commandLine, QStringLiteral("-PLANT"));
    const QString designer = ParseBarTenderPath(commandLine, QStringLiteral("designer"));
    Fuzz::Check(!commandLine.contains(QStringLiteral("-BTPATH="), Qt::CaseInsensitive) ||
                    !designer.contains(u'-'),
                "the designer path stops at the next option", commandLine);
    if (commandLine.contains(QStringLiteral("-STATION:"), Qt::CaseInsensitive)) {
        const QString station = ParseStationCode(commandLine);
        Fuzz::Check(!station.contains(u' '), "a station code holds no blank", commandLine);
    }
    const QString raw = Fuzz::Text(data, size);  // the platform's user name may hold anything
    const QString user = CleanOsUserName(raw);
    Fuzz::Check(!user.contains(u'\r') && !user.contains(QChar(u'\0')),
                "a cleaned user name has no CR or NUL", raw);

    const DesignerArguments designerArguments = ReadDesignerArguments(arguments);
    Fuzz::Check(
        designerArguments.formatFile.isEmpty() || designerArguments.formatFile.startsWith(u'/'),
        "the designer's file is absolute", text);
    return 0;
}
