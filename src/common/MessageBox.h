#pragma once

#include <QList>
#include <QString>

#include <optional>

class QAbstractButton;
class QMessageBox;
class QWidget;

enum class MsgButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class MsgIcon { NoIcon, Information, Exclamation, Question, Stop };
enum class MsgAnswer { Ok, Cancel, Yes, No };

// What one message box showed, as a test reads it back.
struct ShownMessage {
    QString text;
    QString title;
    MsgIcon icon = MsgIcon::NoIcon;
    MsgButtons buttons = MsgButtons::Ok;
    std::optional<MsgAnswer> defaultButton;
};

// Every message box of the program goes through here. An empty title becomes the
// program's title "Tolvane". In test mode nothing is shown: the box is recorded and
// answered with the next queued answer (or its default button, or the first button).
namespace MessageBox {
MsgAnswer Show(const QString& text, MsgButtons buttons = MsgButtons::Ok,
               MsgIcon icon = MsgIcon::Exclamation, const QString& title = QString(),
               QWidget* parent = nullptr, std::optional<MsgAnswer> defaultButton = std::nullopt);

void setTestMode(bool on);
void setNextAnswer(MsgAnswer answer);  // queued; each box takes the oldest
QList<ShownMessage> shown();
void clearShown();

// The button of a shown box that gives `answer` (none when the box has no such button).
QAbstractButton* ButtonFor(QMessageBox* box, MsgAnswer answer);
}  // namespace MessageBox
