#include "ScannerPort.h"

#include "LoginSettings.h"
#include "MessageBox.h"
#include "RecordError.h"
#include "ScanText.h"
#include "Session.h"
#include "Station.h"
#include "TolvaneError.h"

#include <QScopeGuard>
#include <QWidget>

#include <termios.h>

#include <algorithm>
#include <exception>

namespace {

const QString ScannerErrorTitle = QStringLiteral("Scanner Error");
const QString ConfigurationTitle = QStringLiteral("Scanner Configuration");

// The error numbers of the "Error Encountered on Scanner." message, by what failed.
enum ScannerErrorNumber {
    DatabaseError = 1,  // the record library (RecordError)
    ProgramError = 2,   // another library of the program (TolvaneError)
    SystemError = 3,    // the C++ run time (std::exception)
    UnknownError = 4,   // anything else
};

}  // namespace

ScannerPort::ScannerPort(QWidget* board)
    : QObject(board), m_board(board), mscScan(new QSerialPort(this)) {
    mscScan->setObjectName(QStringLiteral("mscScan"));
    connect(mscScan, &QSerialPort::readyRead, this, &ScannerPort::mscScan_OnComm);
    connect(mscScan, &QSerialPort::errorOccurred, this, &ScannerPort::mscScan_Error);
}

ScannerPort::~ScannerPort() {
    m_screens.clear();
    ClosePort();
}

// --- Registration -------------------------------------------------------------------------

void ScannerPort::RegisterForm(ScanReceiver& screen) {
    const bool known = std::any_of(m_screens.cbegin(), m_screens.cend(),
                                   [&](const Registration& r) { return r.screen == &screen; });
    if (!known) {
        Registration registration;
        registration.screen = &screen;
        if (auto* object = dynamic_cast<QObject*>(&screen)) {
            registration.tracked = true;
            registration.object = object;
            // A screen destroyed without unregistering must not be called again.
            connect(object, &QObject::destroyed, this, &ScannerPort::Forget, Qt::UniqueConnection);
        }
        m_screens.append(registration);
    }
    UpdateScannerPort();
}

void ScannerPort::unRegisterForm(ScanReceiver& screen) {
    for (qsizetype i = 0; i < m_screens.size(); ++i) {
        if (m_screens[i].screen == &screen) {
            if (QObject* object = m_screens[i].object)
                disconnect(object, &QObject::destroyed, this, &ScannerPort::Forget);
            m_screens.removeAt(i);
            break;
        }
    }
    UpdateScannerPort();
}

void ScannerPort::Forget(QObject* object) {
    m_screens.removeIf([object](const Registration& r) {
        return r.tracked && (r.object.isNull() || r.object == object);
    });
    if (m_screens.isEmpty())
        CloseScannerPort();
}

bool ScannerPort::IsBusy(int position) const {
    return position >= 1 && position <= 2 && m_busy[position - 1];
}

// --- Opening and closing ------------------------------------------------------------------

void ScannerPort::UpdateScannerPort() {
    if (m_screens.isEmpty())
        CloseScannerPort();
    else
        setCommControls();
}

void ScannerPort::CloseScannerPort() {
    ClosePort();
    // With no screen left nobody can take them; the scan being handed over (if any) goes
    // with them once its screen returns.
    if (m_screens.isEmpty())
        m_pending.clear();
}

void ScannerPort::ClosePort() {
    if (mscScan->isOpen())
        mscScan->close();
    // A scan cut off by the close would be glued to the first scan after the next open.
    m_buffer.clear();
    m_discarding = false;
    m_discardedCr = false;
    m_markState = 0;
    m_markedErrors = false;
    m_lost = false;
}

bool ScannerPort::IsOpen() const {
    return mscScan->isOpen();
}

qint64 ScannerPort::BytesWaiting() const {
    return mscScan->isOpen() ? mscScan->bytesAvailable() : 0;
}

void ScannerPort::setCommControls() {
    Station station;
    try {
        station.LoadWhere(QStringLiteral("StationID = ") +
                          QString::number(Session::instance().StationID));
    } catch (const TolvaneError& error) {
        // Said, not swallowed: a scanner that stays silent for no visible reason is worse.
        MessageBox::Show(
            QStringLiteral("Error Reading This Station's Scanner Settings!\r\n") + error.message(),
            MsgButtons::Ok, MsgIcon::Exclamation, ConfigurationTitle, m_board);
        return;
    }
    if (station.RecordCount() == 0 || station.EndOfSet()) {
        MessageBox::Show(QStringLiteral("This Station Is Not Configured For Scanning!"),
                         MsgButtons::Ok, MsgIcon::Exclamation, QStringLiteral("Incorrect Setup!"),
                         m_board);
        return;
    }
    const QString portText = station.ScannerPort();
    if (portText == QStringLiteral("NONE")) {
        ClosePort();
        return;
    }

    ClosePort();
    m_portText = portText;
    const int portNumber = PortNumber(portText);
    const QString settings =
        QStringLiteral("%1,%2,%3,%4")
            .arg(QString::number(station.ScannerBaudRate()), station.ScannerParity(),
                 station.ScannerDataBits(), station.ScannerStopBits());
    bool configured = portNumber > 0 && ApplyLineSettings(*mscScan, settings);
    if (configured) {
        m_device = DeviceFor(DevicePattern(), portNumber);
        mscScan->setPortName(m_device);
        // Threshold 1: readyRead for whatever arrives, all of it read at once.
        configured = mscScan->open(QIODevice::ReadOnly);
    }
    if (!configured) {
        MessageBox::Show(QStringLiteral("Error Initializing Scanner Port ") + portText,
                         MsgButtons::Ok, MsgIcon::Exclamation, ConfigurationTitle, m_board);
        return;
    }
    if (mscScan->parity() != QSerialPort::NoParity)
        MarkParityErrors();
}

// Qt's port drops a byte received with a parity error without a word. Marked instead
// (PARMRK: 0xFF 0x00 before the byte, a real 0xFF doubled), it can be told: Frame turns
// the mark into the "Parity Error" message and the byte into "?". Breaks stay ignored.
void ScannerPort::MarkParityErrors() {
    termios tio{};
    const int fd = static_cast<int>(mscScan->handle());
    if (fd < 0 || ::tcgetattr(fd, &tio) != 0)
        return;
    tio.c_iflag &= ~static_cast<tcflag_t>(IGNPAR | ISTRIP | BRKINT);
    tio.c_iflag |= INPCK | PARMRK | IGNBRK;
    m_markedErrors = ::tcsetattr(fd, TCSANOW, &tio) == 0;
}

// --- Notifications ------------------------------------------------------------------------

void ScannerPort::mscScan_OnComm() {
    // A notification inside a message box or a screen this handler has open: the loop
    // below reads the port again once that has returned.
    if (m_inNotification)
        return;
    m_inNotification = true;
    const auto done = qScopeGuard([this] { m_inNotification = false; });
    try {
        do {
            const QByteArray bytes = mscScan->readAll();
            m_bytesReceived += bytes.size();
            Received(bytes);
        } while (mscScan->isOpen() && mscScan->bytesAvailable() > 0);
    } catch (const RecordError& error) {
        ShowScannerError(DatabaseError, error.message());
    } catch (const TolvaneError& error) {
        ShowScannerError(ProgramError, error.message());
    } catch (const std::exception& error) {
        ShowScannerError(SystemError, QString::fromLocal8Bit(error.what()));
    } catch (...) {
        ShowScannerError(UnknownError, QStringLiteral("Unknown error"));
    }
}

void ScannerPort::Received(const QByteArray& bytes) {
    Notices notices;
    Frame(bytes, notices);
    ShowNotices(notices);
    DeliverPending();
}

void ScannerPort::ShowScannerError(int number, const QString& description) {
    MessageBox::Show(QStringLiteral("Error Encountered on Scanner.\r\nError:") +
                         QString::number(number) + QStringLiteral("\r\n") + description,
                     MsgButtons::Ok, MsgIcon::Exclamation, ScannerErrorTitle, m_board);
}

void ScannerPort::mscScan_Error(QSerialPort::SerialPortError error) {
    // Failures to open are told by setCommControls. A port that fails to read while open
    // has lost its device (a scanner unplugged). The port is closed once the failing read
    // has returned, and that is said once.
    if ((error != QSerialPort::ReadError && error != QSerialPort::ResourceError) ||
        !mscScan->isOpen() || m_lost)
        return;
    m_lost = true;
    QMetaObject::invokeMethod(this, &ScannerPort::PortLost, Qt::QueuedConnection);
}

void ScannerPort::PortLost() {
    if (!m_lost)
        return;  // closed, or opened afresh, meanwhile
    const QString device = m_device;
    ClosePort();
    MessageBox::Show(QStringLiteral("The Scanner On ") + m_portText + QStringLiteral(" (") +
                         device +
                         QStringLiteral(") Stopped Responding And Its Port Was Closed!\r\n"
                                        "Check The Scanner And Its Cable, Then Close This "
                                        "Screen And Open It Again."),
                     MsgButtons::Ok, MsgIcon::Exclamation, ScannerErrorTitle, m_board);
}

void ScannerPort::Frame(const QByteArray& bytes, Notices& notices) {
    for (const char raw : bytes) {
        char b = raw;
        if (m_markedErrors) {
            const auto u = static_cast<unsigned char>(b);
            if (m_markState == 0 && u == 0xFF) {
                m_markState = 1;
                continue;
            }
            if (m_markState == 1) {
                if (u == 0x00) {
                    m_markState = 2;
                    continue;
                }
                m_markState = 0;  // 0xFF 0xFF: one real 0xFF
            } else if (m_markState == 2) {
                m_markState = 0;  // the byte received with a parity error
                ++notices.parityErrors;
                b = '?';
            }
        }

        if (m_discarding) {
            if (b == '\n' && m_discardedCr)
                m_discarding = false;
            m_discardedCr = b == '\r';
            continue;
        }
        if (b == '\n' && m_buffer.endsWith('\r')) {
            m_buffer.chop(1);
            Scan scan;
            scan.number = ++m_scanNumber;
            scan.text = ScanTextFromBytes(m_buffer);
            scan.wt = QStringLiteral("N");
            m_pending.enqueue(scan);
            m_buffer.clear();
            continue;
        }
        m_buffer.append(b);
        // Room for the scan and the CR of its CR LF.
        const qsizetype size = m_buffer.size();
        if (size > MaxScanLength + 1 || (size == MaxScanLength + 1 && b != '\r')) {
            m_buffer.clear();
            m_discarding = true;
            m_discardedCr = b == '\r';
            ++notices.discarded;
        }
    }
}

void ScannerPort::ShowNotices(const Notices& notices) {
    if (notices.parityErrors > 0) {
        MessageBox::Show(QStringLiteral("Parity Error"), MsgButtons::Ok, MsgIcon::NoIcon, QString(),
                         m_board);
    }
    if (notices.discarded > 0) {
        MessageBox::Show(
            QStringLiteral("A Scan Longer Than %1 Characters Was Discarded!\r\n"
                           "The Scanner Must End Every Scan With CR LF: Check Its Settings, "
                           "Then Scan Again.")
                .arg(MaxScanLength),
            MsgButtons::Ok, MsgIcon::Exclamation, ScannerErrorTitle, m_board);
    }
}

// --- Broadcast ----------------------------------------------------------------------------

void ScannerPort::BroadcastSerial(const QString& sScan, const QString& sWt) {
    Scan scan;
    scan.number = ++m_scanNumber;
    scan.text = sScan;
    scan.wt = sWt;
    m_pending.enqueue(scan);
    DeliverPending();
}

void ScannerPort::DeliverPending() {
    // One delivery at a time: a scan queued while a screen handles one waits its turn.
    if (m_delivering)
        return;
    m_delivering = true;
    const auto done = qScopeGuard([this] { m_delivering = false; });

    while (!m_pending.isEmpty()) {
        const std::uint64_t number = m_pending.head().number;
        for (int position = 1; position <= 2; ++position) {
            if (m_pending.isEmpty() || m_pending.head().number != number)
                break;  // dropped meanwhile (the last screen closed)
            if (position > m_screens.size())
                break;
            ScanReceiver* screen = m_screens[position - 1].screen;
            if (m_pending.head().handedTo.contains(screen))
                continue;
            // The screen's own copies: it may be closed, and the queue changed, meanwhile.
            const QString text = m_pending.head().text;
            const QString wt = m_pending.head().wt;
            m_busy[position - 1] = true;
            {
                const auto notBusy =
                    qScopeGuard([this, position] { m_busy[position - 1] = false; });
                screen->SerialDispatch(text, wt);
            }
            if (!m_pending.isEmpty() && m_pending.head().number == number)
                m_pending.head().handedTo.append(screen);
        }
        if (!m_pending.isEmpty() && m_pending.head().number == number)
            m_pending.dequeue();
    }
}

// --- The device of a port -----------------------------------------------------------------

QString ScannerPort::DevicePattern() {
    const QString fromEnvironment = qEnvironmentVariable("TOLVANE_SCANNER_DEVICE").trimmed();
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    const QString fromSettings = ReadSettingText(QStringLiteral("ScannerDevice")).trimmed();
    return fromSettings.isEmpty() ? DefaultDevicePattern : fromSettings;
}

QString ScannerPort::DeviceFor(const QString& pattern, int portNumber) {
    return pattern + QString::number(portNumber - 1);
}

int ScannerPort::PortNumber(const QString& scannerPort) {
    const QString text = scannerPort.trimmed();
    if (text.size() != 4 || !text.startsWith(QStringLiteral("COM"), Qt::CaseInsensitive))
        return 0;
    const int digit = text.at(3).digitValue();
    return digit >= 1 && digit <= MaxPortNumber ? digit : 0;
}

bool ScannerPort::ApplyLineSettings(QSerialPort& port, const QString& settings) {
    const QStringList parts = settings.split(u',');
    if (parts.size() != 4)
        return false;
    bool ok = false;
    const int baud = parts[0].trimmed().toInt(&ok);
    if (!ok || baud <= 0)
        return false;

    QSerialPort::Parity parity = QSerialPort::NoParity;
    const QString parityLetter = parts[1].trimmed().toUpper();
    if (parityLetter == u"N")
        parity = QSerialPort::NoParity;
    else if (parityLetter == u"E")
        parity = QSerialPort::EvenParity;
    else if (parityLetter == u"O")
        parity = QSerialPort::OddParity;
    else if (parityLetter == u"M")
        parity = QSerialPort::MarkParity;
    else if (parityLetter == u"S")
        parity = QSerialPort::SpaceParity;
    else
        return false;

    QSerialPort::DataBits dataBits = QSerialPort::Data8;
    const QString bits = parts[2].trimmed();
    if (bits == u"5")
        dataBits = QSerialPort::Data5;
    else if (bits == u"6")
        dataBits = QSerialPort::Data6;
    else if (bits == u"7")
        dataBits = QSerialPort::Data7;
    else if (bits == u"8")
        dataBits = QSerialPort::Data8;
    else
        return false;

    QSerialPort::StopBits stopBits = QSerialPort::OneStop;
    const QString stop = parts[3].trimmed();
    if (stop == u"1")
        stopBits = QSerialPort::OneStop;
    else if (stop == u"1.5")
        stopBits = QSerialPort::OneAndHalfStop;
    else if (stop == u"2")
        stopBits = QSerialPort::TwoStop;
    else
        return false;

    return port.setBaudRate(baud) && port.setParity(parity) && port.setDataBits(dataBits) &&
           port.setStopBits(stopBits);
}
