#pragma once

#include <QString>

class QWidget;

// The file-open dialog. A test sets the next answer (an empty text is a cancel).
namespace FileDialog {
QString GetOpenFileName(QWidget* parent, const QString& caption, const QString& directory,
                        const QString& filter);

void setNextFileName(const QString& fileName);
void clearNextFileName();
}  // namespace FileDialog
