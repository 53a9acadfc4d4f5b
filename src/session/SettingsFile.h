#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

// The settings tree of one root as kept on disk: keys by path (letter case ignored, as
// written first), each with typed values in the order they were first written. The
// data of a value is what the store keeps for its type: a text as UTF-8 followed by one
// NUL, a number as 4 little-endian bytes, bytes as they are.
struct StoredValue {
    QString name;
    std::int32_t type = 0;
    QByteArray data;
};

struct StoredKey {
    QString path;  // components joined by "\", no empty component; "" is the root
    QList<StoredValue> values;
};

class SettingsTree {
public:
    // A path split at "\" with empty components dropped, joined again.
    static QString NormalizePath(const QString& path);

    StoredKey* FindKey(const QString& path);
    const StoredKey* FindKey(const QString& path) const;
    // The key, created with every missing parent when absent.
    StoredKey& EnsureKey(const QString& path);
    // Removes a key that has no subkeys; false when it has some or does not exist.
    bool RemoveKey(const QString& path);
    QStringList SubkeyNames(const QString& path) const;

    static StoredValue* FindValue(StoredKey& key, const QString& name);
    static const StoredValue* FindValue(const StoredKey& key, const QString& name);
    static void SetValue(StoredKey& key, const QString& name, std::int32_t type,
                         const QByteArray& data);
    static bool RemoveValue(StoredKey& key, const QString& name);

    const QList<StoredKey>& Keys() const { return m_keys; }

private:
    QList<StoredKey> m_keys;
};

// A number as the store keeps it: 4 bytes, little-endian, and back (needs 4 bytes).
QByteArray DwordBytes(std::int32_t number);
std::int32_t DwordValue(const QByteArray& bytes);

// Reading and writing the settings file (layout: docs/settings.md).
class SettingsFile {
public:
    enum class State { Missing, Read, Corrupt, Unreadable };

    explicit SettingsFile(QString fileName);

    // Reads the file; a missing, unreadable or corrupt file gives an empty tree.
    SettingsTree Load();
    State LastState() const { return m_state; }

    // Replaces the file with the tree (temporary file + rename). A file that exists but
    // cannot be read is never replaced; a corrupt one is kept beside as "<name>.corrupt"
    // first. False when nothing was written.
    bool Save(const SettingsTree& tree);

    static QString Serialize(const SettingsTree& tree);
    static std::optional<SettingsTree> Parse(const QByteArray& content);

private:
    QString m_fileName;
    State m_state = State::Missing;
};
