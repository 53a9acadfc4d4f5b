#include "LoginSettings.h"

#include "Numeric.h"
#include "Text.h"

CRegAPI OpenSettingsStore() {
    CRegAPI store;
    store.SetRootKey(HKEY_CURRENT_USER);
    store.SetBaseKeyPath(kRegBasePath);
    return store;
}

QString ReadSettingText(const QString& valueName) {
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

void SaveSettingText(CRegAPI& store, const QString& valueName, const QString& boxText) {
    const QString text = TrimBlanks(boxText);
    const std::optional<std::int32_t> number = NumericToInt32(text);
    std::int32_t valueType = REG_SZ;
    if (number && QString::number(*number) == text)
        valueType = REG_DWORD;
    store.SaveSetting(kRegAppName, kRegSection, valueName, SettingValue(text), valueType);
}

void SaveSettingText(const QString& valueName, const QString& boxText) {
    CRegAPI store = OpenSettingsStore();
    SaveSettingText(store, valueName, boxText);
}
