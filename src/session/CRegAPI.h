#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <utility>

// Roots of the settings tree. Only HKEY_CURRENT_USER is kept (in the settings file);
// the other roots read as empty and writes to them are dropped.
using RegRootKey = std::uint32_t;
constexpr RegRootKey HKEY_CLASSES_ROOT = 0x80000000u;
constexpr RegRootKey HKEY_CURRENT_USER = 0x80000001u;
constexpr RegRootKey HKEY_LOCAL_MACHINE = 0x80000002u;
constexpr RegRootKey HKEY_USERS = 0x80000003u;

// Value types as the store keeps them.
constexpr std::int32_t REG_NONE = 0;
constexpr std::int32_t REG_SZ = 1;
constexpr std::int32_t REG_BINARY = 3;
constexpr std::int32_t REG_DWORD = 4;

// Result codes of the low-level members.
constexpr std::int32_t ERROR_SUCCESS = 0;
constexpr std::int32_t ERROR_FILE_NOT_FOUND = 2;
constexpr std::int32_t ERROR_ACCESS_DENIED = 5;
constexpr std::int32_t ERROR_INVALID_HANDLE = 6;
constexpr std::int32_t ERROR_WRITE_FAULT = 29;
constexpr std::int32_t ERROR_INVALID_PARAMETER = 87;

// One stored value: empty, text, 32-bit number or bytes.
class SettingValue {
public:
    enum class Kind { Empty, Text, Number, Bytes };

    SettingValue() = default;
    SettingValue(const QString& text) : m_kind(Kind::Text), m_text(text) {}
    SettingValue(const char* text) : SettingValue(QString::fromUtf8(text)) {}
    SettingValue(std::int32_t number) : m_kind(Kind::Number), m_number(number) {}
    SettingValue(const QByteArray& bytes) : m_kind(Kind::Bytes), m_bytes(bytes) {}

    Kind kind() const { return m_kind; }
    bool IsEmpty() const { return m_kind == Kind::Empty; }
    bool IsText() const { return m_kind == Kind::Text; }
    bool IsNumber() const { return m_kind == Kind::Number; }
    bool IsBytes() const { return m_kind == Kind::Bytes; }

    // As a box shows it: a text as it is, a number in plain decimal, bytes as UTF-8
    // text, empty as an empty text.
    QString ToText() const;
    std::int32_t Number() const { return m_number; }
    QByteArray Bytes() const { return m_bytes; }

    bool operator==(const SettingValue& other) const;

private:
    Kind m_kind = Kind::Empty;
    QString m_text;
    std::int32_t m_number = 0;
    QByteArray m_bytes;
};

// An open key of the store: the full key path it names, or a closed handle (0).
class RegKeyHandle {
public:
    RegKeyHandle() = default;
    RegKeyHandle(RegRootKey root, const QString& path) : m_root(root), m_path(path), m_open(true) {}
    bool IsOpen() const { return m_open; }
    explicit operator bool() const { return m_open; }
    RegRootKey Root() const { return m_root; }
    QString Path() const { return m_path; }

private:
    RegRootKey m_root = 0;
    QString m_path;
    bool m_open = false;
};

// The settings store: typed values under key paths, kept in one file under the XDG
// config home (docs/settings.md). No member shows a message or throws for a store
// failure: writers drop the failure, readers return an empty value. An object holds no
// open key between calls.
class CRegAPI {
public:
    CRegAPI();

    QString BaseKeyPath() const { return m_baseKeyPath; }
    void SetBaseKeyPath(const QString& path) { m_baseKeyPath = path; }
    RegRootKey RootKey() const { return m_rootKey; }
    void SetRootKey(RegRootKey root) { m_rootKey = root; }

    SettingValue GetSetting(const QString& appname, const QString& section, const QString& key,
                            const SettingValue& DEFAULT = QString()) const;
    void SaveSetting(const QString& appname, const QString& section, const QString& key,
                     const SettingValue& setting);
    void SaveSetting(const QString& appname, const QString& section, const QString& key,
                     const SettingValue& setting, std::int32_t& lValueType);
    void DeleteSetting(const QString& appname, const QString& section,
                       const QString& key = QString());
    SettingValue QueryValue(const QString& sKeyName, const QString& sValueName) const;
    // Rows of (value name, value) in the store's order; empty when the key has none.
    QList<std::pair<QString, SettingValue>> GetAllSettings(
        const QString& appname, const QString& section = QString()) const;
    // Names of the subkeys in the store's order; empty when the key has none.
    QStringList GetAllKeys(const QString& appname, const QString& section = QString()) const;
    void SetKeyValue(const QString& sKeyName, const QString& sValueName,
                     const SettingValue& vValueSetting, std::int32_t lValueType);
    void CreateKey(const QString& sKeyName);
    std::int32_t SetValueEx(RegKeyHandle hKey, const QString& sValueName, std::int32_t lType,
                            const SettingValue& vValue);
    std::int32_t QueryValueEx(RegKeyHandle lhKey, QString szValueName, SettingValue& vValue) const;
    RegKeyHandle OpenKey(const QString& appname, const QString& section) const;
    QString BuildKeyPath(const QString& appname, const QString& section) const;

    // Where the settings file of HKEY_CURRENT_USER lives.
    static QString StoreFilePath();

private:
    RegRootKey m_rootKey = HKEY_CURRENT_USER;
    QString m_baseKeyPath;
};

// The application key of this program, under HKEY_CURRENT_USER with the base path
// "Software\": Software\Ferrowick\TavishInventory.
inline const QString kRegAppName = QStringLiteral("Ferrowick");
inline const QString kRegSection = QStringLiteral("TavishInventory");
inline const QString kRegBasePath = QStringLiteral("Software\\");
