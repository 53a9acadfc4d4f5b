/*
 * Reads and writes the PDF folder setting, an INI value in the generic config location, with an
 * environment variable that takes precedence in ForEntry. Configured reads only an existing file,
 * returning empty otherwise. ConfigureIfUnset writes only when Configured is empty.
 */
#include "PdfFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace {

const QString kKey = QStringLiteral("Output/PdfFolder");

}  // namespace

namespace PdfFolder {

QString EntryName() {
    return QStringLiteral("PDF Folder");
}

QString SettingsFile() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/tolvane/quillon.conf");
}

QString Configured() {
    const QString file = SettingsFile();
    if (!QFileInfo(file).isFile()) {
        return {};
    }
    const QSettings settings(file, QSettings::IniFormat);
    return settings.value(kKey).toString().trimmed();
}

QString Override() {
    return qEnvironmentVariable("QUILLON_PDF_DIR").trimmed();
}

QString ForEntry() {
    const QString override = Override();
    return override.isEmpty() ? Configured() : override;
}

QString ConfigureIfUnset(const QString& folder) {
    const QString configured = Configured();
    if (!configured.isEmpty()) {
        return configured;
    }
    const QString file = SettingsFile();
    // The folder of the settings file is made first, since QSettings cannot write into a missing
    // folder.
    if (!QDir().mkpath(QFileInfo(file).absolutePath())) {
        return {};
    }
    QSettings settings(file, QSettings::IniFormat);
    settings.setValue(kKey, folder);
    settings.sync();
    // sync flushes the file now, so a failed write shows in status and yields empty instead of the
    // folder.
    return settings.status() == QSettings::NoError ? folder : QString();
}

}  // namespace PdfFolder
