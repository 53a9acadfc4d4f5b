#include "FileDialog.h"

#include <QFileDialog>

#include <optional>

namespace {
std::optional<QString>& NextFileName() {
    static std::optional<QString> next;
    return next;
}
}  // namespace

namespace FileDialog {

QString GetOpenFileName(QWidget* parent, const QString& caption, const QString& directory,
                        const QString& filter) {
    if (auto& next = NextFileName()) {
        const QString fileName = *next;
        next.reset();
        return fileName;
    }
    return QFileDialog::getOpenFileName(parent, caption, directory, filter);
}

void setNextFileName(const QString& fileName) {
    NextFileName() = fileName;
}

void clearNextFileName() {
    NextFileName().reset();
}

}  // namespace FileDialog
