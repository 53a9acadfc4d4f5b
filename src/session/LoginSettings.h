#pragma once

#include "CRegAPI.h"

#include <QString>

#include <optional>

// A settings store opened the way every screen opens it: the current user's branch with
// the base path "Software\". Values live under Ferrowick\TavishInventory.
CRegAPI OpenSettingsStore();

// What the login screen shows from the store. The shift is read in plant mode only.
struct LoginSettings {
    QString server;
    QString database;
    QString lastUser;
    std::optional<QString> shift;
};
LoginSettings ReadLoginSettings(bool plantMode);

// One stored value as a box shows it (a number in plain decimal; empty when missing). A
// value that could not be saved during this run reads as it was typed (below).
QString ReadSettingText(const QString& valueName);

// Saves a value as typed in a box: trimmed, then stored with the store's type rule (a
// numeric text as a number, anything else, an empty text too, as text). A numeric text
// that would not read back as typed (a user or database named 007 would come back as 7)
// stays a text, so the box shows again exactly what was typed.
//
// Returns whether the value is stored: the file is read again and must give back what was
// typed. A value that is not (the settings file or its folder cannot be written or read,
// the disk is full) is kept in memory instead and used by ReadSettingText until the
// program ends, or until a later save of it succeeds.
bool SaveSettingText(CRegAPI& store, const QString& valueName, const QString& boxText);
bool SaveSettingText(const QString& valueName, const QString& boxText);

// True the first time it is asked in a run, false afterwards: the operator is told once
// that the settings cannot be saved (TellSettingsNotSaved, frmSystemSettings.h).
bool TakeSettingsNotSavedNotice();

// What that notice says, naming the settings file, and its title.
QString SettingsNotSavedMessage();
inline const QString kSettingsNotSavedTitle = QStringLiteral("Settings Not Saved");

// Forgets the values kept in memory and whether the operator was told (a fresh run).
void ForgetUnsavedSettings();
