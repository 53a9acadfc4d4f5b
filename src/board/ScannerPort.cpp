#include "ScannerPort.h"

#include "Log.h"
#include "LoginSettings.h"
#include "MessageBox.h"
#include "RecordError.h"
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
const QString LogSource = QStringLiteral("Scanner");

// The error numbers of the "Error Encountered on Scanner." message, by what failed.
enum ScannerErrorNumber {
    DatabaseError = 1,  // the record library (RecordError)
    ProgramError = 2,   // another library of the program (TolvaneError)
    SystemError = 3,    // the C++ run time (std::exception)
    UnknownError = 4,   // anything else
};

}  // namespace

ScannerPort::ScannerPort(QWidget* board)
    : QObject(board), m_board(board), mscScan(new QSerialPort(this)), m_queue([this](int position) {
          return position <= m_screens.size() ? m_screens[position - 1].screen : nullptr;
      }) {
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
    return m_queue.IsBusy(position);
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
        m_queue.Clear();
}

void ScannerPort::ClosePort() {
    if (mscScan->isOpen())
        mscScan->close();
    // A scan cut off by the close would be glued to the first scan after the next open.
    m_framing.Reset();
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
    if (portNumber == 0) {
        ShowInitializingError(QStringLiteral("not one of COM1 to COM9"), QString());
        return;
    }
    const QString settings =
        QStringLiteral("%1,%2,%3,%4")
            .arg(QString::number(station.ScannerBaudRate()), station.ScannerParity(),
                 station.ScannerDataBits(), station.ScannerStopBits());
    if (!ApplyLineSettings(*mscScan, settings)) {
        ShowInitializingError(QStringLiteral("line settings %1 are not valid").arg(settings),
                              QString());
        return;
    }
    m_device = DeviceFor(DevicePattern(), portNumber);
    mscScan->setPortName(m_device);
    // Threshold 1: readyRead for whatever arrives, all of it read at once.
    if (!mscScan->open(QIODevice::ReadOnly)) {
        const QString device =
            QStringLiteral("Device %1: %2").arg(m_device, mscScan->errorString());
        ShowInitializingError(device, device);
        return;
    }
    if (mscScan->parity() != QSerialPort::NoParity)
        MarkParityErrors();
}

// Qt's port drops a byte received with a parity error without a word. Marked instead
// (PARMRK: 0xFF 0x00 before the byte, a real 0xFF doubled), it can be told: the framing
// reads the byte as "?" and counts it for the "Parity Error" message. Breaks stay ignored.
void ScannerPort::MarkParityErrors() {
    termios tio{};
    const int fd = static_cast<int>(mscScan->handle());
    if (fd < 0 || ::tcgetattr(fd, &tio) != 0)
        return;
    tio.c_iflag &= ~static_cast<tcflag_t>(IGNPAR | ISTRIP | BRKINT);
    tio.c_iflag |= INPCK | PARMRK | IGNBRK;
    m_framing.SetParityMarked(::tcsetattr(fd, TCSANOW, &tio) == 0);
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
    const ScanFraming::Taken taken = m_framing.Take(bytes);
    for (const QString& scan : taken.scans)
        m_queue.Add(scan, QStringLiteral("N"));
    ShowNotices(taken);
    m_queue.Deliver();
}

// "Error Initializing Scanner Port " and the port's name, once per opening. The cause goes to
// the program's log; `shownCause`, when there is one, is the message's second line (what
// the device said: the operator can have it plugged in or its permission granted).
void ScannerPort::ShowInitializingError(const QString& cause, const QString& shownCause) {
    const QString first = QStringLiteral("Error Initializing Scanner Port ") + m_portText;
    Log::Write(LogSource, first + QStringLiteral(": ") + cause);
    MessageBox::Show(shownCause.isEmpty() ? first : first + QStringLiteral("\r\n") + shownCause,
                     MsgButtons::Ok, MsgIcon::Exclamation, ConfigurationTitle, m_board);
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

void ScannerPort::ShowNotices(const ScanFraming::Taken& taken) {
    if (taken.parityErrors > 0) {
        MessageBox::Show(QStringLiteral("Parity Error"), MsgButtons::Ok, MsgIcon::NoIcon, QString(),
                         m_board);
    }
    if (taken.discarded > 0) {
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
    m_queue.Add(sScan, sWt);
    m_queue.Deliver();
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
