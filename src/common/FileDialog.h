#pragma once

#include <QString>

class QWidget;

// The file dialogs: opening a file and saving one ("Save As"). A test sets the answer of
// the next file dialog, open or save, instead (used once; an empty text is a cancel).
namespace FileDialog {
QString GetOpenFileName(QWidget* parent, const QString& caption, const QString& directory,
                        const QString& filter);
// `file` is the name the dialog proposes (with its folder).
QString GetSaveFileName(QWidget* parent, const QString& caption, const QString& file,
                        const QString& filter);

void setNextFileName(const QString& fileName);
void clearNextFileName();
}  // namespace FileDialog
