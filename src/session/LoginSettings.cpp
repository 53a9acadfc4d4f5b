#include "LoginSettings.h"

#include "Numeric.h"
#include "Text.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QLockFile>
#include <QThread>

namespace {

// The values of this run that could not be saved, by value name (letter case ignored, as
// the store compares names), and whether the operator has been told.
QHash<QString, QString>& UnsavedValues() {
    static QHash<QString, QString> values;
    return values;
}
bool s_toldNotSaved = false;

// Tolvane programs of one user share the settings file (two windows, stations run as one
// account): one save and its reading back are done before another program's save starts,
// so that a program does not read another's value and think its own was lost. Without the
// lock (a folder that cannot be written) the save goes on alone and says what it found.
class SettingsFileLock {
public:
    SettingsFileLock() : m_lock(CRegAPI::StoreFilePath() + QStringLiteral(".lock")) {
        QDir().mkpath(QFileInfo(CRegAPI::StoreFilePath()).absolutePath());
        m_lock.setStaleLockTime(10000);
        // QLockFile's own wait polls ever more rarely, so a program that has waited long
        // loses to newcomers; trying every few milliseconds keeps the turns fair.
        const QDeadlineTimer deadline(10000);
        while (!m_lock.tryLock(0) && m_lock.error() == QLockFile::LockFailedError &&
               !deadline.hasExpired())
            QThread::msleep(2);
    }

private:
    QLockFile m_lock;  // unlocks when it goes
};

}  // namespace

CRegAPI OpenSettingsStore() {
    CRegAPI store;
    store.SetRootKey(HKEY_CURRENT_USER);
    store.SetBaseKeyPath(kRegBasePath);
    return store;
}

QString ReadSettingText(const QString& valueName) {
    const auto unsaved = UnsavedValues().constFind(valueName.toLower());
    if (unsaved != UnsavedValues().cend())
        return *unsaved;
    const CRegAPI store = OpenSettingsStore();
    return store.GetSetting(kRegAppName, kRegSection, valueName, QString()).ToText();
}

LoginSettings ReadLoginSettings(bool plantMode) {
    LoginSettings settings;
    settings.server = ReadSettingText(QStringLiteral("Server"));
    settings.database = ReadSettingText(QStringLiteral("Database"));
    settings.lastUser = ReadSettingText(QStringLiteral("LastUser"));
    if (plantMode)
        settings.shift = ReadSettingText(QStringLiteral("Shift"));
    return settings;
}

bool SaveSettingText(CRegAPI& store, const QString& valueName, const QString& boxText) {
    const QString text = TrimBlanks(boxText);
    const std::optional<std::int32_t> number = NumericToInt32(text);
    std::int32_t valueType = REG_SZ;
    if (number && QString::number(*number) == text)
        valueType = REG_DWORD;
    const SettingsFileLock lock;
    store.SaveSetting(kRegAppName, kRegSection, valueName, SettingValue(text), valueType);
    UnsavedValues().remove(valueName.toLower());
    const bool stored = ReadSettingText(valueName) == text;
    if (!stored)
        UnsavedValues().insert(valueName.toLower(), text);
    return stored;
}

bool SaveSettingText(const QString& valueName, const QString& boxText) {
    CRegAPI store = OpenSettingsStore();
    return SaveSettingText(store, valueName, boxText);
}

bool TakeSettingsNotSavedNotice() {
    const bool first = !s_toldNotSaved;
    s_toldNotSaved = true;
    return first;
}

QString SettingsNotSavedMessage() {
    return QStringLiteral(
               "The Settings Cannot Be Saved In %1.\r\nWhat You Typed Is Used Until "
               "Tolvane Closes; Ask Your System Administrator To Make The File "
               "Writable.")
        .arg(CRegAPI::StoreFilePath());
}

void ForgetUnsavedSettings() {
    UnsavedValues().clear();
    s_toldNotSaved = false;
}
