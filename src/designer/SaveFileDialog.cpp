/*
 * Save dialog with a one-shot answer: a name set by setNextFileName is returned once instead of
 * showing the dialog.
 */
#include "SaveFileDialog.h"

#include <QFileDialog>

#include <optional>

namespace {
std::optional<QString>& NextFileName() {
    static std::optional<QString> next;
    return next;
}
}  // namespace

namespace SaveFileDialog {

QString GetSaveFileName(QWidget* parent, const QString& caption, const QString& file,
                        const QString& filter) {
    if (auto& next = NextFileName()) {
        const QString fileName = *next;
        // Reset before returning, so the next call shows the real dialog again.
        next.reset();
        return fileName;
    }
    return QFileDialog::getSaveFileName(parent, caption, file, filter);
}

void setNextFileName(const QString& fileName) {
    NextFileName() = fileName;
}

void clearNextFileName() {
    NextFileName().reset();
}

}  // namespace SaveFileDialog
