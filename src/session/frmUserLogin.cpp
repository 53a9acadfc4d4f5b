#include "frmUserLogin.h"

#include "ui_frmUserLogin.h"

#include "Beep.h"
#include "CommandLine.h"
#include "EventGuard.h"
#include "FormServices.h"
#include "LoginProcedure.h"
#include "LoginSettings.h"
#include "MessageBox.h"
#include "ModalScreen.h"
#include "Session.h"
#include "Version.h"
#include "frmSystemSettings.h"

#include <QApplication>
#include <QPainter>
#include <QPixmap>

#include <optional>

namespace {

// The picture of the title frame: a packed case.
QPixmap CasePicture() {
    QPixmap picture(48, 48);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0x5a, 0x3a, 0x1a), 2));
    painter.setBrush(QColor(0xc8, 0x96, 0x5a));
    painter.drawRect(6, 14, 36, 28);
    painter.drawLine(6, 24, 42, 24);
    painter.setBrush(QColor(0x4c, 0x8c, 0x3c));
    painter.drawEllipse(12, 4, 12, 12);
    painter.drawEllipse(24, 4, 12, 12);
    return picture;
}

}  // namespace

frmUserLogin::frmUserLogin(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::frmUserLogin>()) {
    ui->setupUi(this);
    ui->imgLogo->setPixmap(CasePicture());
    QFont title = ui->lblTitle->font();
    title.setPointSizeF(title.pointSizeF() * 1.6);
    title.setBold(true);
    ui->lblTitle->setFont(title);
    // The read-only boxes show the system menu colour, as boxes that cannot be typed in.
    const QColor menuColour = QApplication::palette("QMenu").color(QPalette::Window);
    for (QLineEdit* box : {ui->txtServer, ui->txtDatabase}) {
        QPalette palette = box->palette();
        palette.setColor(QPalette::Base, menuColour);
        box->setPalette(palette);
    }
    InstallSelectAllOnFocus(ui->txtUserName);
    InstallSelectAllOnFocus(ui->txtShift);
    InstallKeyFilter(ui->txtShift, kfDigits);

    InstallEscapeButton(this, ui->cmdCancel);
    ConnectGuarded(ui->cmdChange, &QPushButton::clicked, this, &frmUserLogin::ChangeConnection);
    ConnectGuarded(ui->cmdCancel, &QPushButton::clicked, this, &frmUserLogin::cmdCancel_Click);
    ConnectGuarded(ui->cmdLogin, &QPushButton::clicked, this, &frmUserLogin::cmdLogin_Click);

    Guarded(this, [this] { Form_Load(); });
}

frmUserLogin::~frmUserLogin() = default;

// The start-up sequence.
void frmUserLogin::Form_Load() {
    adjustSize();
    CenterForm(this);
    ui->lblVersion->setText(QStringLiteral("Version %1.%2.%3")
                                .arg(TolvaneVersion::Major)
                                .arg(TolvaneVersion::Minor)
                                .arg(TolvaneVersion::Revision));
    Session& session = Session::instance();
    session.PlantMode = ParsePlantMode(session.CommandLine);
    LoadLoginSettings();
}

void frmUserLogin::LoadLoginSettings() {
    Session& session = Session::instance();
    session.StationCode = ParseStationCode(session.CommandLine);
    const LoginSettings settings = ReadLoginSettings(session.PlantMode);
    ui->txtServer->setText(settings.server);
    ui->txtDatabase->setText(settings.database);
    ui->txtUserName->setText(settings.lastUser);
    ui->lblShift->setEnabled(session.PlantMode);
    ui->txtShift->setEnabled(session.PlantMode);
    if (settings.shift)
        ui->txtShift->setText(*settings.shift);
}

void frmUserLogin::ChangeConnection() {
    // Entry 0 is cleared first: a dialog closed without its buttons answers nothing, and
    // an answer left from an earlier opening must not count as a confirmation.
    if (OpenModalScreen<frmSystemSettings>(ScreenParms{}, this).Result == kResultConfirmed)
        LoadLoginSettings();
}

// The login procedure with this screen's boxes and message boxes. The busy pointer is on
// while it works, gives way to the arrow while a message waits for the operator, and is off
// before the board opens.
void frmUserLogin::cmdLogin_Click() {
    std::optional<BusyScope> busy(std::in_place);
    LoginProcedure login(Session::instance(),
                         {.tell =
                              [this, &busy](const QString& text, const QString& title) {
                                  busy.reset();
                                  MessageBox::Show(text, MsgButtons::Ok, MsgIcon::Exclamation,
                                                   title, this);
                                  busy.emplace();
                              },
                          .beep = [] { Platform::Beep(); },
                          .focusPassword = [this] { ui->txtPassword->setFocus(); },
                          .emptyPassword = [this] { ui->txtPassword->clear(); },
                          .closeScreen = [this] { close(); },
                          .showBoard =
                              [this, &busy] {
                                  busy.reset();
                                  emit LoginSucceeded();
                              }});
    login.Run({ui->txtServer->text(), ui->txtDatabase->text(), ui->txtUserName->text(),
               ui->txtPassword->text(), ui->txtShift->text()});
}

void frmUserLogin::cmdCancel_Click() {
    emit CloseRequested();
}
