// The board's scanner port over a real pseudo-terminal: the port code opens the terminal's
// device as COMn and the test writes what a scanner sends at the other end.
#include <gtest/gtest.h>

#include "Log.h"
#include "LoginSettings.h"
#include "MessageBox.h"
#include "PseudoScanner.h"
#include "RecordError.h"
#include "ScanReceiver.h"
#include "ScannerPort.h"
#include "ScreenTest.h"
#include "Session.h"

#include <QCoreApplication>
#include <QFile>
#include <QScopeGuard>
#include <QWidget>

#include <algorithm>
#include <functional>
#include <memory>
#include <stdexcept>

namespace {

QString U(const char16_t* text) {
    return QString::fromUtf16(text);
}

// A screen that takes scans and notes them; `onScan` acts while it handles one.
class Receiver : public QWidget, public ScanReceiver {
public:
    explicit Receiver(const char* name) { setObjectName(QString::fromLatin1(name)); }

    void SerialDispatch(const QString& sScan, const QString& sWt) override {
        ++m_depth;
        // The guard restores the depth even if onScan throws, as the failure test makes it do.
        const auto leave = qScopeGuard([this] { --m_depth; });
        deepest = std::max(deepest, m_depth);
        scans << sScan;
        wts << sWt;
        if (onScan)
            onScan(sScan);
    }

    QStringList scans;
    QStringList wts;
    int deepest = 0;
    std::function<void(const QString&)> onScan;

private:
    int m_depth = 0;
};

// A receiver that is no QObject at all: the contract asks only for SerialDispatch.
class PlainReceiver : public ScanReceiver {
public:
    void SerialDispatch(const QString& sScan, const QString&) override { scans << sScan; }
    QStringList scans;
};

// Defaults to COM1 at 9600 baud, no parity, 8 data bits and 1 stop bit; a row gives only the
// leading fields it changes, the rest keep these defaults.
struct StationSettings {
    QString port = QStringLiteral("COM1");
    int baud = 9600;
    QString parity = QStringLiteral("N");
    QString dataBits = QStringLiteral("8");
    QString stopBits = QStringLiteral("1");
};

class ScannerPortTest : public ScreenTest {
protected:
    // The fixture's scanner is made the device's far end before the test body runs.
    void Arrange() override { Attach(*m_scanner); }

    // The scanner at the far end of the port's device.
    void Attach(PseudoScanner& scanner) {
        scanner.UseAsScanner();
        // The scanner is given a lambda that reads the port's received-byte count each time it is
        // called.
        scanner.WatchPort([this] { return m_port.BytesReceived(); });
    }

    // The station of this computer (the Session's StationID).
    int AddStation(const StationSettings& s = {}) {
        // Each call inserts a new station row with a fresh code PACK1, PACK2, … and makes it the
        // session's station, so the next RegisterForm opens the port with these settings.
        const int id = db->Insert("station", "StationID",
                                  "StationCode, ScannerPort, ScannerBaudRate, ScannerParity, "
                                  "ScannerDataBits, ScannerStopBits",
                                  {QStringLiteral("PACK%1").arg(++m_stations), s.port, s.baud,
                                   s.parity, s.dataBits, s.stopBits});
        Session::instance().StationID = id;
        return id;
    }

    // Whether a line the program's log gained since the test began ends with `entry`.
    bool LogGained(const QString& entry) const {
        // Reads only what was appended after m_logStart, so entries from earlier tests in the same
        // log file cannot satisfy the check. A log that cannot be opened or seeked counts as not
        // gained.
        QFile log(Log::FilePath());
        if (!log.open(QIODevice::ReadOnly) || !log.seek(m_logStart))
            return false;
        // Matching only the end of a line lets the entry follow whatever the log writes before it
        // on that line.
        const QStringList lines = QString::fromUtf8(log.readAll()).split(u'\n');
        return std::any_of(lines.cbegin(), lines.cend(),
                           [&](const QString& line) { return line.endsWith(entry); });
    }

    static QStringList Texts() {
        // Every text shown so far, joined into failure output so an unexpected message is named.
        QStringList texts;
        for (const ShownMessage& m : MessageBox::shown())
            texts << m.text;
        return texts;
    }

    // Log size when the fixture is constructed, the offset from which LogGained reads.
    const qint64 m_logStart = QFile(Log::FilePath()).size();
    std::unique_ptr<PseudoScanner> m_scanner = std::make_unique<PseudoScanner>(1);
    QWidget m_board;
    // Created with m_board as its Qt parent, which deletes it; the reference gives the tests a
    // plain handle.
    ScannerPort& m_port = *new ScannerPort(&m_board);
    int m_stations = 0;
};

// The bytes go through the pseudo-terminal rather than straight into the framing, so the framing
// rules must hold through the port's notification path. Quotes, percent signs and semicolons
// arrive untouched. Each row registers and unregisters the screen, so it starts on a freshly
// opened port.
TEST_P(ScannerPortTest, WhatArrivesIsCutIntoScansAtEachCrLfAndNothingIsLost) {
    struct Case {
        const char* what;
        QList<QByteArray> notifications;
        QStringList scans;
    };
    const Case cases[] = {
        {"ABC, later 123 CR LF: one scan", {"ABC", "123\r\n"}, {"ABC123"}},
        {"two scans in one notification: both", {"A\r\nB\r\n"}, {"A", "B"}},
        {"CR and LF in two notifications", {"X\r", "\n"}, {"X"}},
        {"a scan not yet ended waits", {"PART", "IAL\r\nNEXT"}, {"PARTIAL"}},
        {"an empty scan", {"\r\n"}, {""}},
        {"a lone CR or LF stays in the scan", {"A\rB\nC\r\n"}, {U(u"A\u240DB\u240AC")}},
        {"quotes, percent and semicolons", {"O'Neil;100%\"--\r\n"}, {"O'Neil;100%\"--"}},
        {"UTF-8", {"Z\xC3\xBCrich\r\n"}, {U(u"Z\u00FCrich")}},
        {"bytes that are not UTF-8, one character each",
         {QByteArray("\xFF\xFE"
                     "AB\x80\r\n")},
         {U(u"\u00FF\u00FEAB\u0080")}},
        {"NUL, TAB and DEL shown as their symbols",
         {QByteArray("A\0B\tC\x7F\r\n", 8)},
         {U(u"A\u2400B\u2409C\u2421")}},
    };
    AddStation();
    Receiver screen("frmA");
    for (const Case& c : cases) {
        m_port.RegisterForm(screen);
        ASSERT_TRUE(m_port.IsOpen()) << c.what;
        screen.scans.clear();
        screen.wts.clear();
        for (const QByteArray& bytes : c.notifications)
            m_scanner->Send(bytes);
        EXPECT_EQ(screen.scans, c.scans) << c.what;
        // Scans read from the port carry N as their second text.
        EXPECT_EQ(screen.wts, QStringList(c.scans.size(), QStringLiteral("N"))) << c.what;
        m_port.unRegisterForm(screen);  // the port closes: a partial scan goes with it
    }
    // No row may show a message; if one does, the stream output lists what was shown.
    EXPECT_TRUE(MessageBox::shown().isEmpty()) << Texts().join(u'|').toStdString();
}

// The first registration opens the device. A repeated registration keeps its single place, and
// unregistering an unknown screen changes nothing. The port closes only when the count reaches
// zero, including when the last screen is destroyed while still registered.
TEST_P(ScannerPortTest, ThePortIsOpenExactlyWhileAScreenIsRegistered) {
    AddStation();
    Receiver a("frmA"), b("frmB"), c("frmC"), stranger("frmD");
    EXPECT_FALSE(m_port.IsOpen());
    EXPECT_FALSE(m_scanner->OpenedAsPort());

    m_port.RegisterForm(a);
    EXPECT_TRUE(m_port.IsOpen());
    EXPECT_TRUE(m_scanner->OpenedAsPort());
    // The device actually opened is the pseudo-terminal's, reached through the name COM1.
    EXPECT_EQ(m_port.DevicePath(), m_scanner->Device());
    m_port.RegisterForm(b);
    m_port.RegisterForm(a);  // registered already: keeps its one place
    m_port.RegisterForm(c);
    EXPECT_EQ(m_port.RegisteredCount(), 3);

    // The first two screens get every scan, in the order they registered; the third none.
    m_scanner->Scan(QStringLiteral("ONE"));
    EXPECT_EQ(a.scans, QStringList{"ONE"});
    EXPECT_EQ(b.scans, QStringList{"ONE"});
    EXPECT_TRUE(c.scans.isEmpty());

    // With a gone, b moves to position 1 and c to position 2, so c starts receiving with TWO.
    m_port.unRegisterForm(a);
    m_port.unRegisterForm(stranger);  // never registered: nothing changes
    EXPECT_TRUE(m_port.IsOpen());
    m_scanner->Scan(QStringLiteral("TWO"));
    EXPECT_EQ(b.scans, QStringList({"ONE", "TWO"}));
    EXPECT_EQ(c.scans, QStringList{"TWO"});
    EXPECT_EQ(a.scans, QStringList{"ONE"});

    m_port.unRegisterForm(b);
    EXPECT_TRUE(m_port.IsOpen());
    {
        // A screen that goes away without unregistering is forgotten, and being the last
        // one, takes the port with it.
        Receiver last("frmLast");
        // c leaves so that last is the only registration when the block ends.
        m_port.unRegisterForm(c);
        m_port.RegisterForm(last);
        EXPECT_TRUE(m_port.IsOpen());
    }
    EXPECT_EQ(m_port.RegisteredCount(), 0);
    EXPECT_FALSE(m_port.IsOpen());
    EXPECT_FALSE(m_scanner->OpenedAsPort());

    // One that goes away leaves the others registered, screens or not.
    PlainReceiver plain;
    // plain is no QObject; brief is destroyed while registered, the count goes from 2 back to 1,
    // and the port stays open for plain.
    m_port.RegisterForm(plain);
    {
        Receiver brief("frmBrief");
        m_port.RegisterForm(brief);
    }
    EXPECT_EQ(m_port.RegisteredCount(), 1);
    EXPECT_TRUE(m_port.IsOpen());
    m_scanner->Scan(QStringLiteral("PLAIN"));
    EXPECT_EQ(plain.scans, QStringList{"PLAIN"});
    m_port.unRegisterForm(plain);
    EXPECT_TRUE(MessageBox::shown().isEmpty());
}

// Each row writes a new station and registers once. A port of NONE opens nothing and says nothing.
// Port names are matched without regard to case, and COM10 and COM13 are rejected outright rather
// than read as COM1 or COM3. A bad port name, a device that does not open, or rejected line
// settings each give one Scanner Configuration box and a log line with the cause.
TEST_P(ScannerPortTest, TheStationsSettingsOpenThePortOrSayWhyNot) {
    struct Case {
        const char* what;
        StationSettings station;
        bool opens;
        const char* message;         // "Scanner Configuration" box; empty: none
        const char* cause;           // what the log says after the message
        bool deviceMissing = false;  // the device does not open: said on a second line
    };
    const Case cases[] = {
        {"a station without a scanner", {"NONE"}, false, "", ""},
        {"COM1 at 9600,N,8,1", {}, true, "", ""},
        {"com1 in lower case", {"com1"}, true, "", ""},
        {"COM1 at 19200,E,7,2", {"COM1", 19200, "E", "7", "2"}, true, "", ""},
        {"COM10 addresses no port",
         {"COM10"},
         false,
         "Error Initializing Scanner Port COM10",
         "not one of COM1 to COM9"},
        {"COM13 is not COM3",
         {"COM13"},
         false,
         "Error Initializing Scanner Port COM13",
         "not one of COM1 to COM9"},
        {"COM0",
         {"COM0"},
         false,
         "Error Initializing Scanner Port COM0",
         "not one of COM1 to COM9"},
        {"a port that is no COM port",
         {"LPT1"},
         false,
         "Error Initializing Scanner Port LPT1",
         "not one of COM1 to COM9"},
        {"no port at all",
         {""},
         false,
         "Error Initializing Scanner Port ",
         "not one of COM1 to COM9"},
        {"a port without its device",
         {"COM2"},
         false,
         "Error Initializing Scanner Port COM2",
         "",
         true},
        {"an unknown parity",
         {"COM1", 9600, "X"},
         false,
         "Error Initializing Scanner Port COM1",
         "line settings 9600,X,8,1 are not valid"},
        {"no line speed",
         {"COM1", 0},
         false,
         "Error Initializing Scanner Port COM1",
         "line settings 0,N,8,1 are not valid"},
        {"nine data bits",
         {"COM1", 9600, "N", "9"},
         false,
         "Error Initializing Scanner Port COM1",
         "line settings 9600,N,9,1 are not valid"},
        {"three stop bits",
         {"COM1", 9600, "N", "8", "3"},
         false,
         "Error Initializing Scanner Port COM1",
         "line settings 9600,N,8,3 are not valid"},
    };
    // Port 2 of the pattern leads nowhere: the device, and the system's words for it.
    const QString missingDevice = QStringLiteral("Device %1: No such file or directory")
                                      .arg(ScannerPort::DeviceFor(m_scanner->Pattern(), 2));
    Receiver screen("frmA");
    // One screen is registered and unregistered per row, so each row's station is read afresh.
    for (const Case& c : cases) {
        MessageBox::clearShown();
        AddStation(c.station);
        m_port.RegisterForm(screen);
        EXPECT_EQ(m_port.IsOpen(), c.opens) << c.what;
        EXPECT_EQ(m_scanner->OpenedAsPort(), c.opens) << c.what;
        // A row with an empty message expects no box at all.
        if (*c.message) {
            const QString message = QString::fromLatin1(c.message);
            // A missing device adds the system's reason as a second line of the box, after CR LF;
            // the log line carries the reason either way.
            const QString cause = c.deviceMissing ? missingDevice : QString::fromLatin1(c.cause);
            ASSERT_EQ(MessageBox::shown().size(), 1) << c.what;
            EXPECT_EQ(LastMessage().text,
                      c.deviceMissing ? message + QStringLiteral("\r\n") + cause : message)
                << c.what;
            EXPECT_EQ(LastMessage().title, "Scanner Configuration") << c.what;
            EXPECT_EQ(LastMessage().icon, MsgIcon::Exclamation) << c.what;
            // For COM10 the log line ends with " Scanner: Error Initializing Scanner Port COM10:
            // not one of COM1 to COM9".
            EXPECT_TRUE(LogGained(QStringLiteral(" Scanner: %1: %2").arg(message, cause)))
                << c.what;
        } else {
            EXPECT_TRUE(MessageBox::shown().isEmpty()) << c.what;
        }
        // Closes the port this row opened before the next row changes the station.
        m_port.unRegisterForm(screen);
    }

    AddStation({"COM1", 19200, "E", "7", "2"});
    m_port.RegisterForm(screen);
    // The line settings reach the device (a pseudo-terminal keeps the speed and the stop
    // bits; it always reads 8 bits without parity, whatever it is told).
    const termios line = m_scanner->Settings();
    // cfgetispeed reads the input speed from the terminal settings; a set CSTOPB bit means two
    // stop bits.
    EXPECT_EQ(cfgetispeed(&line), speed_t(B19200));
    EXPECT_EQ(line.c_cflag & CSTOPB, tcflag_t(CSTOPB));
}

TEST_P(ScannerPortTest, WithoutAStationRecordTheScreenIsToldAndThePortLeftAsItWas) {
    Receiver a("frmA"), b("frmB");
    // No station row has this id, so the lookup at registration fails.
    Session::instance().StationID = 4711;
    // The Incorrect Setup box is shown and the closed port stays closed.
    m_port.RegisterForm(a);
    EXPECT_FALSE(m_port.IsOpen());
    const ShownMessage shown = LastMessage();
    EXPECT_EQ(shown.text, "This Station Is Not Configured For Scanning!");
    EXPECT_EQ(shown.title, "Incorrect Setup!");
    EXPECT_EQ(shown.icon, MsgIcon::Exclamation);
    EXPECT_EQ(shown.buttons, MsgButtons::Ok);
    m_port.unRegisterForm(a);

    // Open for one screen, the station record then removed: the next registration is told
    // and the open port keeps serving.
    const int station = AddStation();
    m_port.RegisterForm(a);
    ASSERT_TRUE(m_port.IsOpen());
    // The row goes while the port is open: b is told the station is not configured, yet it is
    // registered and served with a alongside it.
    db->Exec(QStringLiteral("DELETE FROM station WHERE StationID = %1").arg(station));
    MessageBox::clearShown();
    m_port.RegisterForm(b);
    EXPECT_EQ(Texts(), QStringList{"This Station Is Not Configured For Scanning!"});
    EXPECT_TRUE(m_port.IsOpen());
    m_scanner->Scan(QStringLiteral("STILL"));
    EXPECT_EQ(a.scans, QStringList{"STILL"});
    EXPECT_EQ(b.scans, QStringList{"STILL"});
}

// The environment variable wins when it is not empty. Otherwise the ScannerDevice setting is used
// if it is not blank. Otherwise the pattern is /dev/ttyS.
TEST_P(ScannerPortTest, TheDevicePatternComesFromTheEnvironmentTheSettingsOrTheDefault) {
    struct Case {
        const char* what;
        const char* environment;
        const char* setting;
        const char* pattern;
    };
    const Case cases[] = {
        {"nothing set", "", "", "/dev/ttyS"},
        {"the settings", "", "/dev/ttyUSB", "/dev/ttyUSB"},
        {"blank settings", "", "   ", "/dev/ttyS"},
        {"the environment first", "/run/scan/tty", "/dev/ttyUSB", "/run/scan/tty"},
    };
    const QByteArray before = qgetenv("TOLVANE_SCANNER_DEVICE");
    // Puts the variable back as it was when the test ends, whichever way it leaves.
    const auto restore = qScopeGuard([&] { qputenv("TOLVANE_SCANNER_DEVICE", before); });
    for (const Case& c : cases) {
        qputenv("TOLVANE_SCANNER_DEVICE", c.environment);
        SaveSettingText(QStringLiteral("ScannerDevice"), QString::fromLatin1(c.setting));
        EXPECT_EQ(ScannerPort::DevicePattern(), QString::fromLatin1(c.pattern)) << c.what;
    }

    // Port n is the pattern followed by n-1, whichever way the pattern is given.
    PseudoScanner third(3);
    third.WatchPort([this] { return m_port.BytesReceived(); });
    qputenv("TOLVANE_SCANNER_DEVICE", third.Pattern().toLocal8Bit());
    SaveSettingText(QStringLiteral("ScannerDevice"), QStringLiteral("/nowhere/tty"));
    AddStation({"COM3"});
    Receiver screen("frmA");
    m_port.RegisterForm(screen);
    EXPECT_TRUE(m_port.IsOpen());
    // For COM3 the suffix is 2.
    EXPECT_EQ(m_port.DevicePath(), third.Pattern() + "2");
    third.Scan(QStringLiteral("THIRD"));
    EXPECT_EQ(screen.scans, QStringList{"THIRD"});
}

// While a handles FIRST, two more scans reach the port. They must wait rather than re-enter a, and
// SECOND and THIRD then go to both screens after FIRST. The 15 bytes are SECOND CR LF (8) plus
// THIRD CR LF (7).
TEST_P(ScannerPortTest, AScanArrivingWhileAScreenIsBusyIsDeliveredAfterIt) {
    AddStation();
    Receiver a("frmA"), b("frmB");
    bool busyWhileHandling = false;
    a.onScan = [&](const QString& scan) {
        if (scan != "FIRST")
            return;
        // Position 1 is busy during its own handling, and position 2 is not yet busy because b
        // receives only after a.
        busyWhileHandling = m_port.IsBusy(1) && !m_port.IsBusy(2);
        // The next scans reach the port while this one is being handled.
        m_scanner->Write("SECOND\r\nTHIRD\r\n");
        // Waiting until all 15 bytes sit at the port ensures they arrive while FIRST is still
        // being handled.
        EXPECT_TRUE(WaitUntil([&] { return m_port.BytesWaiting() == 15; }));
    };
    m_port.RegisterForm(a);
    m_port.RegisterForm(b);

    m_scanner->Scan(QStringLiteral("FIRST"));
    // b receives last, so three scans at b means the whole backlog was delivered.
    EXPECT_TRUE(WaitUntil([&] { return b.scans.size() == 3; }));

    EXPECT_TRUE(busyWhileHandling);
    EXPECT_EQ(a.scans, QStringList({"FIRST", "SECOND", "THIRD"}));
    EXPECT_EQ(b.scans, QStringList({"FIRST", "SECOND", "THIRD"}));
    EXPECT_EQ(a.deepest, 1);  // never entered twice
    EXPECT_EQ(b.deepest, 1);
    EXPECT_FALSE(m_port.IsBusy(1));
    EXPECT_FALSE(m_port.IsBusy(2));
    EXPECT_EQ(m_port.PendingScans(), 0);

    // A scan handed over while a screen is busy waits its turn the same way.
    a.scans.clear();
    b.scans.clear();
    // A scan broadcast from inside a handler goes through the same queue: INNER follows OUTER for
    // both screens without nesting a.
    a.onScan = [&](const QString& scan) {
        if (scan == "OUTER")
            m_port.BroadcastSerial(QStringLiteral("INNER"), QStringLiteral("N"));
    };
    m_port.BroadcastSerial(QStringLiteral("OUTER"), QStringLiteral("N"));
    EXPECT_EQ(a.scans, QStringList({"OUTER", "INNER"}));
    EXPECT_EQ(b.scans, QStringList({"OUTER", "INNER"}));
    EXPECT_EQ(a.deepest, 1);
}

TEST_P(ScannerPortTest, AScanTooLongIsDiscardedOnceWithAMessageAndTheNextOneGoesThrough) {
    struct Case {
        const char* what;
        QList<QByteArray> notifications;
        QStringList scans;
        bool told;
    };
    // The port's own limit; the rows repeat the framing cases and add the message the port shows
    // for each discarded scan.
    const QByteArray longest(ScannerPort::MaxScanLength, 'L');
    const Case cases[] = {
        {"4096 characters: a scan", {longest + "\r\n"}, {QString::fromLatin1(longest)}, false},
        {"4097 characters: discarded up to its CR LF", {longest + "X\r\nNEXT\r\n"}, {"NEXT"}, true},
        {"a scanner that never ends its scans",
         {longest, longest, longest + "\r", "\nNEXT\r\n"},
         {"NEXT"},
         true},
        {"a CR at the limit still ends the scan",
         {longest + "\r", "\nNEXT\r\n"},
         {QString::fromLatin1(longest), "NEXT"},
         false},
    };
    AddStation();
    Receiver screen("frmA");
    for (const Case& c : cases) {
        MessageBox::clearShown();
        m_port.RegisterForm(screen);
        screen.scans.clear();
        for (const QByteArray& bytes : c.notifications)
            m_scanner->Send(bytes);
        EXPECT_EQ(screen.scans, c.scans) << c.what;
        // Even a scan spread over three notifications gives a single Scanner Error box, whose
        // first line names the limit.
        if (c.told) {
            ASSERT_EQ(MessageBox::shown().size(), 1) << c.what;
            EXPECT_EQ(LastMessage().title, "Scanner Error") << c.what;
            EXPECT_TRUE(LastMessage().text.startsWith(
                "A Scan Longer Than 4096 Characters Was Discarded!\r\n"))
                << c.what;
        } else {
            EXPECT_TRUE(MessageBox::shown().isEmpty()) << c.what;
        }
        // Unregistering closes the port, so the next row starts without a scan half read or half
        // discarded.
        m_port.unRegisterForm(screen);
    }
}

TEST_P(ScannerPortTest, AScannerUnpluggedIsToldOnceAndThePortOpensAgainAtTheNextRegistration) {
    AddStation();
    Receiver screen("frmA");
    m_port.RegisterForm(screen);
    ASSERT_TRUE(m_port.IsOpen());

    // The device fails under the open port, which must close by itself and show one Scanner Error
    // naming COM1 and the device.
    m_scanner->Unplug();
    EXPECT_TRUE(WaitUntil([&] { return !m_port.IsOpen(); }));
    // More event-loop turns give a repeated report the chance to appear before the single box is
    // counted.
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
    ASSERT_EQ(MessageBox::shown().size(), 1);
    const ShownMessage shown = LastMessage();
    EXPECT_EQ(shown.title, "Scanner Error");
    EXPECT_EQ(shown.icon, MsgIcon::Exclamation);
    EXPECT_TRUE(shown.text.startsWith("The Scanner On COM1 (" + m_scanner->Device() + ")"))
        << shown.text.toStdString();

    // Plugged in again (here: another terminal under the same name).
    m_scanner = std::make_unique<PseudoScanner>(1);
    Attach(*m_scanner);
    // Unregistering and registering again is what opens the port on the new terminal; no second
    // box follows.
    m_port.unRegisterForm(screen);
    m_port.RegisterForm(screen);
    ASSERT_TRUE(m_port.IsOpen());
    m_scanner->Scan(QStringLiteral("BACK"));
    EXPECT_EQ(screen.scans, QStringList{"BACK"});
    EXPECT_EQ(MessageBox::shown().size(), 1);
}

TEST_P(ScannerPortTest, AScreensFailureIsShownAndTheScanHandedToItAgainBeforeTheNextOne) {
    struct Case {
        const char* what;
        std::function<void()> fail;
        QString message;
    };
    // The number after Error: is 1 for a RecordError and 3 for the std::runtime_error, per these
    // rows.
    const Case cases[] = {
        {"the record library", [] { throw RecordError(QStringLiteral("The Database Went Away")); },
         "Error Encountered on Scanner.\r\nError:1\r\nThe Database Went Away"},
        {"the run time", [] { throw std::runtime_error("out of order"); },
         "Error Encountered on Scanner.\r\nError:3\r\nout of order"},
    };
    AddStation();
    for (const Case& c : cases) {
        MessageBox::clearShown();
        Receiver a("frmA"), b("frmB");
        int failures = 1;
        // Each row's lambda has its own counter, so only the first X throws.
        a.onScan = [&](const QString&) {
            if (failures-- > 0)
                c.fail();
        };
        m_port.RegisterForm(a);
        m_port.RegisterForm(b);

        m_scanner->Scan(QStringLiteral("X"));
        ASSERT_EQ(MessageBox::shown().size(), 1) << c.what;
        EXPECT_EQ(LastMessage().text, c.message) << c.what;
        EXPECT_EQ(LastMessage().title, "Scanner Error") << c.what;
        EXPECT_EQ(LastMessage().icon, MsgIcon::Exclamation) << c.what;
        // The failure stops X before b, which receives nothing yet.
        EXPECT_TRUE(b.scans.isEmpty()) << c.what;

        m_scanner->Scan(QStringLiteral("Y"));
        // a gets X again before Y, and b gets X once, then Y.
        EXPECT_EQ(a.scans, QStringList({"X", "X", "Y"})) << c.what;
        EXPECT_EQ(b.scans, QStringList({"X", "Y"})) << c.what;
        // Still one box: the retried X and Y succeed.
        EXPECT_EQ(MessageBox::shown().size(), 1) << c.what;
        m_port.unRegisterForm(a);
        m_port.unRegisterForm(b);
    }
}

TEST_P(ScannerPortTest, AParityErrorIsToldAndItsCharacterReadAsAQuestionMark) {
    // Even parity with 7 data bits makes the port ask the terminal for parity marking.
    AddStation({"COM1", 9600, "E", "7", "1"});
    Receiver screen("frmA");
    m_port.RegisterForm(screen);
    ASSERT_TRUE(m_port.IsOpen());
    // The port asks the terminal to mark such bytes (and to keep breaks out).
    const termios line = m_scanner->Settings();
    // PARMRK and INPCK on and IGNPAR off, so a byte with a parity error is marked instead of
    // dropped; IGNBRK on.
    EXPECT_EQ(line.c_iflag & (PARMRK | INPCK | IGNPAR | IGNBRK), tcflag_t(PARMRK | INPCK | IGNBRK));

    // A real 0xFF comes through the marking as it was sent.
    m_scanner->Send(
        "A\xFF"
        "B\r\n",
        6);  // the terminal doubles the 0xFF
    EXPECT_EQ(screen.scans, QStringList{U(u"A\u00FFB")});
    EXPECT_TRUE(MessageBox::shown().isEmpty());

    // A byte received with a parity error, as the terminal marks it (0xFF 0x00 before
    // it): a pseudo-terminal carries no parity, so these bytes go straight to the port's
    // notification handler.
    m_port.Received(QByteArray("\xFF\x00Z9\r\n", 6));
    // The marked Z reads as '?' and the 9 after it is unchanged.
    EXPECT_EQ(screen.scans.last(), "?9");
    ASSERT_EQ(MessageBox::shown().size(), 1);
    EXPECT_EQ(LastMessage().text, "Parity Error");
    EXPECT_EQ(LastMessage().title, "Tolvane");
    EXPECT_EQ(LastMessage().icon, MsgIcon::NoIcon);
    EXPECT_EQ(LastMessage().buttons, MsgButtons::Ok);

    // Without parity nothing is marked: the same bytes are plain characters.
    m_port.unRegisterForm(screen);
    // A new station with the defaults, no parity, takes effect when the screen registers again.
    AddStation();
    m_port.RegisterForm(screen);
    EXPECT_EQ(m_scanner->Settings().c_iflag & PARMRK, tcflag_t(0));
    m_scanner->Send(QByteArray("\xFF\x00Z\r\n", 5));
    EXPECT_EQ(screen.scans.last(), U(u"\u00FF\u2400Z"));
    // Still the one box from before: unmarked bytes raise no parity error.
    EXPECT_EQ(MessageBox::shown().size(), 1);
}

TEST_P(ScannerPortTest, ClosingThePortDropsAPartialScan) {
    AddStation();
    Receiver screen("frmA");
    m_port.RegisterForm(screen);
    // HALF is received without CR LF and is therefore held as a partial scan.
    m_scanner->Send("HALF");
    m_port.CloseScannerPort();
    EXPECT_FALSE(m_port.IsOpen());
    // The screen is still registered, so updating reopens the port, and WHOLE arrives on its own
    // rather than as HALFWHOLE.
    m_port.UpdateScannerPort();
    m_scanner->Scan(QStringLiteral("WHOLE"));
    EXPECT_EQ(screen.scans, QStringList{"WHOLE"});
}

// Runs this fixture on SQLite only.
INSTANTIATE_ON_SQLITE(ScannerPortTest);

}  // namespace
