#pragma once

#include "ScanFraming.h"
#include "ScanQueue.h"
#include "ScanReceiver.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSerialPort>
#include <QString>

class QWidget;

// The station's scanner port, owned by the run board for the whole program
// (docs/scanning.md).
//
// The port is open exactly while at least one screen is registered: every registration
// change closes it and opens it again with the station's settings, read afresh from its
// Station record (ScannerPort COM1 to COM9, or NONE for no scanner; the line settings).
// Port n is the device of the device pattern setting followed by n-1 (DevicePattern).
//
// What arrives is cut into scans at each CR LF (ScanFraming). Every complete scan is
// handed, in the order scanned, to the first two registered screens (SerialDispatch); a
// screen still handling a scan is never entered again: scans that arrive meanwhile wait
// their turn (ScanQueue). A scan a screen failed on is handed to it again with the next
// notification, before any newer scan. The port keeps the device and says what went
// wrong: messages are shown over the board.
class ScannerPort : public QObject {
    Q_OBJECT
public:
    // The longest scan (without its CR LF). Longer text is discarded up to its CR LF, with
    // one message.
    static constexpr int MaxScanLength = ScanFraming::MaxScanLength;
    // Ports COM1 to COM9 can be addressed.
    static constexpr int MaxPortNumber = 9;

    explicit ScannerPort(QWidget* board);
    ~ScannerPort() override;
    ScannerPort(const ScannerPort&) = delete;
    ScannerPort& operator=(const ScannerPort&) = delete;

    // --- The scan broadcast contract (ScanReceiver.h) ------------------------------------
    // Adds the screen at the end (a screen already registered keeps its one place), then
    // UpdateScannerPort.
    void RegisterForm(ScanReceiver& screen);
    // Removes the screen (nothing when it is not registered), then UpdateScannerPort.
    void unRegisterForm(ScanReceiver& screen);
    // Hands one scan to the first two registered screens, after every scan still waiting.
    // Called while a screen is handling a scan, it only queues the scan. A screen's failure
    // is thrown to the caller; the scan stays first in line for that screen.
    void BroadcastSerial(const QString& sScan, const QString& sWt);

    // --- The port --------------------------------------------------------------------
    // No screen registered: CloseScannerPort; otherwise setCommControls.
    void UpdateScannerPort();
    // Closes the port when it is open; a partial scan and scans nobody took are dropped.
    void CloseScannerPort();
    // Closes the port and opens it with the station's settings (Session's StationID). No
    // station record: "This Station Is Not Configured For Scanning!" and the port is left
    // as it was. ScannerPort "NONE": the port stays closed, no message. A port that cannot
    // be opened: "Error Initializing Scanner Port " and the port's name, once, with a
    // second line naming the device and the system's reason when the device does not open;
    // every cause goes to the program's log too.
    void setCommControls();

    bool IsOpen() const;
    // The device opened last (empty before the first open).
    QString DevicePath() const { return m_device; }
    int RegisteredCount() const { return static_cast<int>(m_screens.size()); }
    // The busy flag of the screen at position 1 or 2: set while its SerialDispatch runs.
    bool IsBusy(int position) const;
    // Complete scans not yet handed to every screen.
    int PendingScans() const { return m_queue.Pending(); }
    // Characters that arrived at the port and were not read yet.
    qint64 BytesWaiting() const;
    // Bytes read from the port since the program started.
    qint64 BytesReceived() const { return m_bytesReceived; }

    // Characters as they came from the port: cut into scans and delivered, with the
    // messages of that notification. The port's notification handler calls it; so can a
    // test that must produce what a pseudo-terminal cannot (a parity-marked byte).
    void Received(const QByteArray& bytes);

    // --- The device of a port ----------------------------------------------------------
    static inline const QString DefaultDevicePattern = QStringLiteral("/dev/ttyS");
    // The device pattern: the environment variable TOLVANE_SCANNER_DEVICE when it is set,
    // else the ScannerDevice value of the local settings, else /dev/ttyS.
    static QString DevicePattern();
    // Port n's device: the pattern followed by n-1 (/dev/ttyS and COM1: /dev/ttyS0).
    static QString DeviceFor(const QString& pattern, int portNumber);
    // COM1 to COM9 (letter case and outer blanks aside): 1 to 9; anything else 0.
    static int PortNumber(const QString& scannerPort);
    // Line settings text such as "9600,N,8,1" applied to a port; false when it is not one.
    static bool ApplyLineSettings(QSerialPort& port, const QString& settings);

private:
    struct Registration {
        ScanReceiver* screen = nullptr;
        bool tracked = false;      // the screen is a QObject: its end is noticed
        QPointer<QObject> object;  // the same screen as a QObject
    };
    void mscScan_OnComm();
    void mscScan_Error(QSerialPort::SerialPortError error);
    void PortLost();
    void ShowNotices(const ScanFraming::Taken& taken);
    void ShowScannerError(int number, const QString& description);
    void ShowInitializingError(const QString& cause, const QString& shownCause);
    void ClosePort();
    void Forget(QObject* object);
    void MarkParityErrors();

    QWidget* m_board;
    QSerialPort* mscScan;
    QList<Registration> m_screens;
    ScanFraming m_framing;
    ScanQueue m_queue;
    bool m_inNotification = false;
    bool m_lost = false;  // the open port failed to read: closed once that read returns
    qint64 m_bytesReceived = 0;

    QString m_portText;  // ScannerPort of the open port
    QString m_device;
};
