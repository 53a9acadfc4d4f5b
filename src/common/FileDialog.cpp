/*
 * Shows the Qt open and save file dialogs unless a test has set the next answer, which the next
 * dialog of either kind takes and clears, so a set answer is used once.
 */
#include "FileDialog.h"

#include "SeamRegistry.h"

#include <QFileDialog>

#include <optional>

namespace {
std::optional<QString>& NextFileName() {
    static std::optional<QString> next;
    return next;
}

const SeamRegistry::Registrar kReset([] { NextFileName().reset(); });

// The name a test set, taken; nothing when none is set.
std::optional<QString> TakeNextFileName() {
    std::optional<QString> next;
    // Swapping with an empty optional hands back the set name and leaves none behind, so a second
    // dialog shows for real.
    next.swap(NextFileName());
    return next;
}
}  // namespace

namespace FileDialog {

QString GetOpenFileName(QWidget* parent, const QString& caption, const QString& directory,
                        const QString& filter) {
    if (const auto next = TakeNextFileName())
        return *next;
    return QFileDialog::getOpenFileName(parent, caption, directory, filter);
}

QString GetSaveFileName(QWidget* parent, const QString& caption, const QString& file,
                        const QString& filter) {
    if (const auto next = TakeNextFileName())
        return *next;
    return QFileDialog::getSaveFileName(parent, caption, file, filter);
}

void setNextFileName(const QString& fileName) {
    // A later call replaces an answer no dialog has taken yet.
    NextFileName() = fileName;
}

void clearNextFileName() {
    NextFileName().reset();
}

}  // namespace FileDialog
