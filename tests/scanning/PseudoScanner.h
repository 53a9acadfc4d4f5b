#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <functional>

#include <termios.h>

// A scanner at the far end of a pseudo-terminal. The program's own port code opens the
// terminal's device as port COMn: a link named as the device pattern expects
// (<folder>/ttyS<n-1>) points at it, and the pattern goes into the ScannerDevice value of
// the local settings (UseAsScanner). What the test writes is what the port receives.
class PseudoScanner {
public:
    explicit PseudoScanner(int portNumber = 1);
    ~PseudoScanner();
    PseudoScanner(const PseudoScanner&) = delete;
    PseudoScanner& operator=(const PseudoScanner&) = delete;

    // The device pattern that makes port n this terminal (<folder>/ttyS).
    QString Pattern() const;
    // The link the port opens (<folder>/ttyS<n-1>).
    QString Device() const;
    // Stores Pattern() as the ScannerDevice setting.
    void UseAsScanner() const;

    // How many bytes the port at the other end has read in all (the test's port, e.g.
    // ScannerPort::BytesReceived): Send waits for it.
    void WatchPort(std::function<qint64()> bytesRead) { m_portRead = std::move(bytesRead); }

    // Writes the bytes, then processes events until the port has read them (one
    // notification, or a few, each handled before this returns). `portBytes` is how many
    // bytes the port reads for them when that differs (a 0xFF doubled by parity marking).
    void Send(const QByteArray& bytes, qint64 portBytes = -1);
    // One scan: the text as UTF-8, then CR LF.
    void Scan(const QString& text);
    // Writes without waiting (a scan arriving while the test holds the event loop).
    void Write(const QByteArray& bytes);
    // Whether a program has the terminal open as a serial port (raw mode set).
    bool OpenedAsPort() const;
    // The terminal's line settings as the port set them.
    termios Settings() const;

    // The scanner goes away: the terminal hangs up, as a device that is unplugged.
    void Unplug();

private:
    int m_master = -1;
    int m_slave = -1;  // kept open: the terminal lives until Unplug, whoever opens it
    QTemporaryDir m_folder;
    QString m_link;
    std::function<qint64()> m_portRead;
};

// Processes events until the condition holds; false when it still does not after the
// limit (a guard against a test that would hang, not a measure of speed).
bool WaitUntil(const std::function<bool()>& condition, int limitMs = 10000);
