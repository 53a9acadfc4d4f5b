#include "LoginSettings.h"

#include "FormServices.h"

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

void SaveSettingText(const QString& valueName, const QString& boxText) {
    CRegAPI store = OpenSettingsStore();
    store.SaveSetting(kRegAppName, kRegSection, valueName, TrimBlanks(boxText));
}
