/*
 * Implements a registry-shaped settings store: typed values (text, 32-bit number or bytes) sit
 * under backslash key paths, and all of them are kept in one file. Each call that uses the file
 * loads it into a SettingsTree and, after a change, writes the whole tree back. GetSetting,
 * SaveSetting, DeleteSetting, GetAllSettings and GetAllKeys build a path from the base path, app
 * name and section, then go through QueryValue, SetKeyValue or OpenKey. StoredData turns a value
 * into stored bytes and ReadStored turns them back, so the two must agree on each type's layout.
 * Only the current user's root reaches the file, and no call keeps a key open afterwards.
 */
#include "CRegAPI.h"

#include "Numeric.h"
#include "SettingsFile.h"

#include <QStandardPaths>

namespace {

// Returned by QueryInTree when a stored number lacks the 4 bytes a number needs.
constexpr std::int32_t ERROR_MORE_DATA = 234;
// Every caller sets its own base path; this one only shows where a forgotten one went.
const QString kDefaultBasePath = QStringLiteral("Software\\Ferrowick\\");

// Each member builds its own SettingsFile, so no file object is shared between calls.
SettingsFile StoreFile() {
    return SettingsFile(CRegAPI::StoreFilePath());
}

// Only the current user's branch is kept; every other root reads as empty.
bool IsKeptRoot(RegRootKey root) {
    return root == HKEY_CURRENT_USER;
}

// The value as a 32-bit number, the way a conversion to a whole number takes it.
std::optional<std::int32_t> ToNumber(const SettingValue& value) {
    switch (value.kind()) {
        case SettingValue::Kind::Number:
            return value.Number();
        case SettingValue::Kind::Text:
            return NumericToInt32(value.ToText());
        case SettingValue::Kind::Empty:
            return 0;
        case SettingValue::Kind::Bytes:
            return std::nullopt;
    }
    // Reached only for a Kind outside the four handled above.
    return std::nullopt;
}

// The data the store keeps for a value written with type lType; nullopt writes nothing.
std::optional<QByteArray> StoredData(std::int32_t lType, const SettingValue& value) {
    switch (lType) {
        case REG_SZ:
            // Text is stored as UTF-8 plus one trailing NUL, so "ab" becomes the three bytes a, b,
            // 0. ReadStored drops that last byte again.
            return value.ToText().toUtf8() + '\0';
        // Bytes are stored as they are and a number as its 4 DwordBytes. Any other value is stored
        // as UTF-8 text without a NUL.
        case REG_BINARY:
            if (value.IsBytes())
                return value.Bytes();
            if (value.IsNumber())
                return DwordBytes(value.Number());
            return value.ToText().toUtf8();
        // Only values ToNumber accepts are stored. Bytes or a non-numeric text give nullopt, and
        // no value is written.
        case REG_DWORD:
            if (const auto number = ToNumber(value))
                return DwordBytes(*number);
            return std::nullopt;
        // Any type other than text, binary or number stores nothing.
        default:
            return std::nullopt;
    }
}

// A stored value read back; nullopt when it cannot be read (value untouched).
std::optional<SettingValue> ReadStored(const StoredValue& stored) {
    switch (stored.type) {
        case REG_SZ:
            if (stored.data.isEmpty())
                return std::nullopt;
            // An empty text was stored as the single NUL byte, so it reads back as an empty text.
            // Data with no bytes at all is not read as text.
            return SettingValue(QString::fromUtf8(stored.data.left(stored.data.size() - 1)));
        case REG_DWORD:
            // A number must be exactly 4 bytes long, the size DwordBytes writes.
            if (stored.data.size() != 4)
                return std::nullopt;
            return SettingValue(DwordValue(stored.data));
        case REG_BINARY:
            // Binary data of any length, zero included, reads back as bytes.
            return SettingValue(stored.data);
        default:
            return std::nullopt;
    }
}

// Reads a value of the key at path from a loaded tree, as QueryValueEx does.
std::int32_t QueryInTree(const SettingsTree& tree, const QString& path, const QString& valueName,
                         SettingValue& value) {
    // The path is looked up as given. QueryValue passes it normalized, and QueryValueEx passes the
    // path OpenKey already normalized.
    const StoredKey* key = tree.FindKey(path);
    const StoredValue* stored = key ? SettingsTree::FindValue(*key, valueName) : nullptr;
    if (!stored)
        return ERROR_SUCCESS;  // the size query failed: nothing read, value untouched
    // An unknown stored type is the only case that returns -1.
    if (stored->type != REG_SZ && stored->type != REG_DWORD && stored->type != REG_BINARY)
        return -1;
    if (const auto read = ReadStored(*stored)) {
        value = *read;
        return ERROR_SUCCESS;
    }
    // A text of size 0 or a number that is not 4 bytes long: nothing read.
    return stored->type == REG_DWORD ? ERROR_MORE_DATA : ERROR_SUCCESS;
}

}  // namespace

// --- SettingValue ---------------------------------------------------------------------------

QString SettingValue::ToText() const {
    switch (m_kind) {
        case Kind::Empty:
            return QString();
        case Kind::Text:
            return m_text;
        case Kind::Number:
            return QString::number(m_number);
        case Kind::Bytes:
            return QString::fromUtf8(m_bytes);
    }
    return QString();
}

// Values of different kinds never compare equal, so the number 5 and the text "5" differ. Two
// empty values are equal.
bool SettingValue::operator==(const SettingValue& other) const {
    if (m_kind != other.m_kind)
        return false;
    switch (m_kind) {
        case Kind::Empty:
            return true;
        case Kind::Text:
            return m_text == other.m_text;
        case Kind::Number:
            return m_number == other.m_number;
        case Kind::Bytes:
            return m_bytes == other.m_bytes;
    }
    return false;
}

// --- CRegAPI --------------------------------------------------------------------------------

CRegAPI::CRegAPI() : m_baseKeyPath(kDefaultBasePath) {}

// The user's generic config location plus a fixed relative file name; only the current user's root
// is kept there.
QString CRegAPI::StoreFilePath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/tolvane/settings.txt");
}

// With base "Software\", app "A" and section "S" give "Software\A\S", and no section gives
// "Software\A". An empty base and no section leave the app name alone.
QString CRegAPI::BuildKeyPath(const QString& appname, const QString& section) const {
    if (section.isEmpty() && m_baseKeyPath.isEmpty())
        return appname;
    if (!section.isEmpty())
        return m_baseKeyPath + appname + u'\\' + section;
    return m_baseKeyPath + appname;
}

SettingValue CRegAPI::GetSetting(const QString& appname, const QString& section, const QString& key,
                                 const SettingValue& DEFAULT) const {
    const SettingValue value = QueryValue(BuildKeyPath(appname, section), key);
    // A missing or unreadable value and an empty text both give DEFAULT. A stored number 0 is
    // returned as it is.
    if (value.IsEmpty() || (value.IsText() && value.ToText().isEmpty()))
        return DEFAULT;
    return value;
}

void CRegAPI::SaveSetting(const QString& appname, const QString& section, const QString& key,
                          const SettingValue& setting) {
    // Type 0 lets the other overload choose the type from the value.
    std::int32_t lValueType = 0;
    SaveSetting(appname, section, key, setting, lValueType);
}

void CRegAPI::SaveSetting(const QString& appname, const QString& section, const QString& key,
                          const SettingValue& setting, std::int32_t& lValueType) {
    // Only a type of 0 is replaced, and the chosen type is written back to the caller's variable:
    // a text "12" makes it REG_DWORD. An empty value is dropped only when the type is 0. With
    // REG_SZ given, it is written as an empty text.
    if (lValueType == 0) {
        if (setting.IsEmpty())
            return;  // an empty value is not written
        if (setting.IsBytes())
            lValueType = REG_BINARY;
        else if (setting.IsNumber())
            lValueType = REG_DWORD;
        else
            // A numeric text beyond the 32-bit range cannot be a number: it stays text.
            lValueType = NumericToInt32(setting.ToText()) ? REG_DWORD : REG_SZ;
    }
    SetKeyValue(BuildKeyPath(appname, section), key, setting, lValueType);
}

// A non-empty key removes that one value from the section's key. An empty key with a section
// removes the whole subkey under the app key. With both empty, nothing is removed.
void CRegAPI::DeleteSetting(const QString& appname, const QString& section, const QString& key) {
    if (!IsKeptRoot(m_rootKey))
        return;
    SettingsFile file = StoreFile();
    SettingsTree tree = file.Load();
    // Unless the file was actually read, nothing is removed or saved, so an unread file is never
    // rewritten from this tree.
    if (file.LastState() != SettingsFile::State::Read)
        return;
    bool changed = false;
    if (!key.isEmpty()) {
        if (StoredKey* stored = tree.FindKey(BuildKeyPath(appname, section)))
            changed = SettingsTree::RemoveValue(*stored, key);
    } else if (!section.isEmpty()) {
        const QString parent = BuildKeyPath(appname, QString());
        // The section's subkey is removed only when the app key itself exists.
        if (tree.FindKey(parent))
            changed = tree.RemoveKey(parent + u'\\' + section);
    }
    // The file is rewritten only when a value or key was really removed.
    if (changed)
        file.Save(tree);
}

SettingValue CRegAPI::QueryValue(const QString& sKeyName, const QString& sValueName) const {
    // Opening the key and reading its value work on one reading of the file.
    SettingValue value;
    if (IsKeptRoot(m_rootKey)) {
        const SettingsTree tree = StoreFile().Load();
        // The key is found under the path as given, then the value under its normalized form. A
        // missing key or another root gives an empty value.
        if (tree.FindKey(sKeyName))
            QueryInTree(tree, SettingsTree::NormalizePath(sKeyName), sValueName, value);
    }
    return value;
}

QList<std::pair<QString, SettingValue>> CRegAPI::GetAllSettings(const QString& appname,
                                                                const QString& section) const {
    QList<std::pair<QString, SettingValue>> rows;
    // OpenKey already checks the root and that the key exists. The file is then loaded again to
    // list the key's values.
    const RegKeyHandle handle = OpenKey(appname, section);
    if (!handle)
        return rows;
    const SettingsTree tree = StoreFile().Load();
    const StoredKey* key = tree.FindKey(handle.Path());
    if (!key)
        return rows;
    for (const StoredValue& stored : key->values)
        rows.append({stored.name, ReadStored(stored).value_or(SettingValue())});
    return rows;
}

QStringList CRegAPI::GetAllKeys(const QString& appname, const QString& section) const {
    const RegKeyHandle handle = OpenKey(appname, section);
    if (!handle)
        return {};
    return StoreFile().Load().SubkeyNames(handle.Path());
}

void CRegAPI::SetKeyValue(const QString& sKeyName, const QString& sValueName,
                          const SettingValue& vValueSetting, std::int32_t lValueType) {
    if (!IsKeptRoot(m_rootKey))
        return;
    // Key and value go to the file in one replacement.
    SettingsFile file = StoreFile();
    SettingsTree tree = file.Load();
    // The key is created when missing.
    StoredKey& key = tree.EnsureKey(sKeyName);
    // The file is saved even when StoredData gives nullopt, so an unsupported type or an
    // unconvertible value still leaves the key behind without the value.
    if (const auto data = StoredData(lValueType, vValueSetting))
        SettingsTree::SetValue(key, sValueName, lValueType, *data);
    file.Save(tree);
}

void CRegAPI::CreateKey(const QString& sKeyName) {
    if (!IsKeptRoot(m_rootKey))
        return;
    SettingsFile file = StoreFile();
    SettingsTree tree = file.Load();
    // An existing key in a file that was read means no write. When the file was not read, the tree
    // is saved with the key added.
    if (file.LastState() == SettingsFile::State::Read && tree.FindKey(sKeyName))
        return;
    tree.EnsureKey(sKeyName);
    file.Save(tree);
}

std::int32_t CRegAPI::SetValueEx(RegKeyHandle hKey, const QString& sValueName, std::int32_t lType,
                                 const SettingValue& vValue) {
    // The checks run in this order: an unsupported type succeeds with nothing written, before the
    // handle is even looked at; then come the handle, the data and the key.
    if (lType != REG_SZ && lType != REG_BINARY && lType != REG_DWORD)
        return ERROR_SUCCESS;  // nothing is written for another type
    if (!hKey || !IsKeptRoot(hKey.Root()))
        return ERROR_INVALID_HANDLE;
    const auto data = StoredData(lType, vValue);
    if (!data)
        return ERROR_INVALID_PARAMETER;
    SettingsFile file = StoreFile();
    SettingsTree tree = file.Load();
    // Unlike SetKeyValue, a key missing from the file is not created here.
    StoredKey* key = tree.FindKey(hKey.Path());
    if (!key)
        return ERROR_FILE_NOT_FOUND;
    SettingsTree::SetValue(*key, sValueName, lType, *data);
    // A failed save is reported as ERROR_WRITE_FAULT, even though the tree was changed in memory.
    return file.Save(tree) ? ERROR_SUCCESS : ERROR_WRITE_FAULT;
}

std::int32_t CRegAPI::QueryValueEx(RegKeyHandle lhKey, QString szValueName,
                                   SettingValue& vValue) const {
    if (!lhKey || !IsKeptRoot(lhKey.Root()))
        return ERROR_SUCCESS;  // the size query failed: nothing read, value untouched
    return QueryInTree(StoreFile().Load(), lhKey.Path(), szValueName, vValue);
}

RegKeyHandle CRegAPI::OpenKey(const QString& appname, const QString& section) const {
    const QString path = BuildKeyPath(appname, section);
    if (!IsKeptRoot(m_rootKey))
        return RegKeyHandle();
    // An empty path after NormalizePath opens the root itself, without reading the file.
    if (SettingsTree::NormalizePath(path).isEmpty())
        return RegKeyHandle(m_rootKey, QString());
    const SettingsTree tree = StoreFile().Load();
    if (!tree.FindKey(path))
        return RegKeyHandle();
    // The handle keeps the normalized path, which QueryValueEx, SetValueEx, GetAllSettings and
    // GetAllKeys look up directly.
    return RegKeyHandle(m_rootKey, SettingsTree::NormalizePath(path));
}
