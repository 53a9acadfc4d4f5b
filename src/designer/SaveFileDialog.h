#pragma once

#include <QString>

class QWidget;

// The file-save dialog of the designer ("Save As"). A test sets the next answer (an empty
// text is a cancel), as it does for the file-open dialog (src/common/FileDialog.h).
namespace SaveFileDialog {
QString GetSaveFileName(QWidget* parent, const QString& caption, const QString& file,
                        const QString& filter);
void setNextFileName(const QString& fileName);
void clearNextFileName();
}  // namespace SaveFileDialog
