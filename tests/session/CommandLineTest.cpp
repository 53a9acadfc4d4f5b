/*
 * Checks the free functions that read the program's command-line text (plant mode, station code,
 * label designer path and flag options), the cleaning of the operating-system user name and the
 * joining of arguments. The fixture sets the operating-system user name to "packer" before each
 * test and clears the setting afterwards, so a line without a station falls back to a known name.
 * Each table row goes through every parser, with the row's text as the trace, so a failure names
 * the line that caused it.
 */
#include "CommandLine.h"
#include "Platform.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

namespace {

class CommandLine : public ::testing::Test {
protected:
    void SetUp() override { Platform::setTestOsUserName(QStringLiteral("packer")); }
    void TearDown() override { Platform::setTestOsUserName(std::nullopt); }
};

// One command line and what each parser must give for it. An empty stationCode means the parser
// returns an empty string, not the user name.
struct CommandLineCase {
    const char* commandLine;
    bool plantMode;
    const char* stationCode;
    const char* barTenderPath;  // nullptr: the default path
    bool showDispatcher;
    bool rbhRelabel;
};

TEST_F(CommandLine, OptionsAreFoundByPlainSubstringSearch) {
    // Options are found anywhere and in any case, so "-PLANTX" and "MILL-PLANT2" both set plant
    // mode and "xx-SHOWBTxx" counts as -SHOWBT. The station value runs to the next blank: hyphens
    // and tabs stay, a blank right after the colon gives "", and the first -STATION wins. The path
    // value skips leading blanks and stops at a hyphen ("C:\Bar-Tender" gives "C:\Bar").
    // "-BTPATH=" gives "", not the default.
    const CommandLineCase cases[] = {
        {"", false, "packer", nullptr, false, false},
        {"-station:Pack2 -PLANT", true, "Pack2", nullptr, false, false},
        {"-STATION: Pack2", false, "", nullptr, false, false},
        {"-STATION:Pack2", false, "Pack2", nullptr, false, false},
        {"-STATION:MILL-PLANT2", true, "MILL-PLANT2", nullptr, false, false},
        {"-BTPATH=C:\\BT\\bartend.exe -SHOWBT", false, "packer", "C:\\BT\\bartend.exe", true,
         false},
        {"-BTPATH=C:\\Bar-Tender\\bartend.exe", false, "packer", "C:\\Bar", false, false},
        {"-plant -showbt -RbhRelabel", true, "packer", nullptr, true, true},
        {"-STATION:A -STATION:B", false, "A", nullptr, false, false},
        {"-STATION:Pack2\tnext", false, "Pack2\tnext", nullptr, false, false},  // tabs stay
        {"-BTPATH=", false, "packer", "", false, false},
        {"-btpath=  /opt/bt/bartend  ", false, "packer", "/opt/bt/bartend", false, false},
        {"-STATION:O'Brien;--%_ -PLANTX", true, "O'Brien;--%_", nullptr, false, false},
        {"xx-SHOWBTxx", false, "packer", nullptr, true, false},
    };
    for (const CommandLineCase& c : cases) {
        const QString line = QString::fromUtf8(c.commandLine);
        SCOPED_TRACE(c.commandLine);
        EXPECT_EQ(ParsePlantMode(line), c.plantMode);
        EXPECT_EQ(ParseStationCode(line), QString::fromUtf8(c.stationCode));
        EXPECT_EQ(ParseBarTenderPath(line, DefaultBarTenderPath()),
                  c.barTenderPath ? QString::fromUtf8(c.barTenderPath) : DefaultBarTenderPath());
        EXPECT_EQ(HasOption(line, QStringLiteral("-SHOWBT")), c.showDispatcher);
        EXPECT_EQ(HasOption(line, QStringLiteral("-RBHRELABEL")), c.rbhRelabel);
    }
}

TEST_F(CommandLine, DefaultBarTenderPathCarriesItsQuotes) {
    // The label designer beside the running program, between double quotes.
    EXPECT_EQ(
        DefaultBarTenderPath(),
        QStringLiteral("\"%1/tolvane-designer\"").arg(QCoreApplication::applicationDirPath()));
}

// Trailing blanks and NULs are cut, as are a leading NUL and blank. Carriage returns are removed
// but a line feed stays (" pack\r\ner \r" gives "pack\ner"), and a leading tab is kept. 254
// characters pass, while 255 give an empty name. An empty command line makes the station code
// equal the cleaned name.
TEST_F(CommandLine, OperatingSystemUserNameIsCleaned) {
    const struct {
        QString raw;
        QString cleaned;
    } cases[] = {
        {QStringLiteral("packer"), QStringLiteral("packer")},
        {QStringLiteral("packer    "), QStringLiteral("packer")},
        {QString::fromUtf16(u"packer\0\0\0  ", 12), QStringLiteral("packer")},
        {QString::fromUtf16(u"\0 packer", 8), QStringLiteral("packer")},
        {QStringLiteral(" pack\r\ner \r"), QStringLiteral("pack\ner")},
        {QStringLiteral("\tpacker"), QStringLiteral("\tpacker")},
        {QString(), QString()},
        {QString(254, u'p'), QString(254, u'p')},
        {QString(255, u'p'), QString()},  // does not fit the platform call's buffer
    };
    for (const auto& c : cases) {
        Platform::setTestOsUserName(c.raw);
        EXPECT_EQ(OsUserName(), c.cleaned) << c.raw.toStdString();
        EXPECT_EQ(ParseStationCode(QString()), c.cleaned);
    }
    // The real platform call gives the account running the tests.
    Platform::setTestOsUserName(std::nullopt);
    // With the setting cleared, the name comes from the real platform call.
    EXPECT_FALSE(OsUserName().isEmpty());
}

TEST_F(CommandLine, ArgumentsAreJoinedByOneBlank) {
    EXPECT_EQ(JoinArguments({}), QString());
    EXPECT_EQ(JoinArguments({QStringLiteral("-STATION:Pack2"), QStringLiteral("-PLANT")}),
              QStringLiteral("-STATION:Pack2 -PLANT"));
}

}  // namespace
