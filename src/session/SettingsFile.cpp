/*
 * Keeps a settings tree in memory as a flat list of keys, each named by its full normalized path,
 * and turns it into and from a line-based UTF-8 text file. Load reads the file, up to a size
 * limit, and passes it to Parse, which checks the header and rebuilds keys from "[path]" lines and
 * values from "name=kind:payload" lines. Save first calls Load to learn what is on disk, copies a
 * corrupt file aside, then writes Serialize's output through QSaveFile with owner-only
 * permissions. Encode and Decode percent-escape names, paths and texts so that each fits on one
 * line.
 */
#include "SettingsFile.h"

#include "OwnerOnly.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cctype>

namespace {

// Parse rejects any file whose first line is not exactly this text.
constexpr char kHeader[] = "TolvaneSettings 1";
// A settings file holds a handful of values; anything this large is not one.
constexpr qint64 kMaximumFileSize = 4 * 1024 * 1024;

bool SameName(const QString& a, const QString& b) {
    return QString::compare(a, b, Qt::CaseInsensitive) == 0;
}

// Bytes that would break a line of the file are written as %XX; so is "#", which would
// make a line that starts with it a comment.
QByteArray Encode(const QByteArray& raw) {
    QByteArray out;
    for (const char ch : raw) {
        const auto byte = static_cast<unsigned char>(ch);
        if (byte <= 0x20 || byte == 0x7f || ch == '%' || ch == '=' || ch == '[' || ch == ']' ||
            ch == ':' || ch == '#') {
            out += '%';
            // The byte is written as two upper-case hex digits: a line feed (0x0A) gives "%0A" and
            // "=" gives "%3D".
            out += QByteArray::number(byte, 16).rightJustified(2, '0').toUpper();
        } else {
            out += ch;
        }
    }
    return out;
}

// Reverses Encode, but accepts any unescaped byte from 0x20 up except 0x7F. A hand-written space
// or "=" inside an escaped part therefore decodes, while a raw control byte makes the whole text
// invalid.
std::optional<QByteArray> Decode(const QByteArray& encoded) {
    QByteArray out;
    for (qsizetype i = 0; i < encoded.size(); ++i) {
        const char ch = encoded[i];
        if (ch != '%') {
            const auto byte = static_cast<unsigned char>(ch);
            if (byte < 0x20 || byte == 0x7f)
                return std::nullopt;
            out += ch;
            continue;
        }
        // A "%" needs two more characters after it, so a text ending in "%4" fails rather than
        // being cut short.
        if (i + 2 >= encoded.size())
            return std::nullopt;
        const QByteArray hex = encoded.mid(i + 1, 2);
        if (!std::isxdigit(static_cast<unsigned char>(hex[0])) ||
            !std::isxdigit(static_cast<unsigned char>(hex[1])))
            return std::nullopt;
        const int byte = hex.toInt(nullptr, 16);
        out += static_cast<char>(byte);
        // Skips the two hex digits just read; the loop's own ++i then moves past the last of them.
        i += 2;
    }
    return out;
}

// An odd length or any non-hex character fails here, so only whole pairs of hex digits are turned
// into bytes.
std::optional<QByteArray> DecodeHex(const QByteArray& hex) {
    if (hex.size() % 2 != 0)
        return std::nullopt;
    for (const char ch : hex) {
        if (!std::isxdigit(static_cast<unsigned char>(ch)))
            return std::nullopt;
    }
    return QByteArray::fromHex(hex);
}

// The file is UTF-8 text: bytes that are not (a hand-edited "sz:" value) go as hex(1), so
// rewriting the file keeps them as they were.
bool IsUtf8(const QByteArray& bytes) {
    // Bytes that are not valid UTF-8 come back changed after this round trip, so the comparison
    // fails for them.
    return QString::fromUtf8(bytes).toUtf8() == bytes;
}

// Chooses the written form by type and data. Type 1 "abc\0" gives "sz:abc". Type 1 "abc" with no
// final NUL gives "hex(1):616263". Type 4 with bytes 01 00 00 00 gives "dword:1". Type 3 gives
// "binary:" and hex. Any other type, or a malformed text or number, gives "hex(type):" so that its
// bytes survive unchanged.
QByteArray SerializeValue(const StoredValue& value) {
    QByteArray line = Encode(value.name.toUtf8()) + '=';
    const QByteArray& data = value.data;
    if (value.type == 1 && !data.isEmpty() && data.endsWith('\0') &&
        !data.left(data.size() - 1).contains('\0') && IsUtf8(data.left(data.size() - 1))) {
        line += "sz:" + Encode(data.left(data.size() - 1));
    } else if (value.type == 4 && data.size() == 4) {
        // The number is signed, so the bytes FF FF FF FF are written as "dword:-1", and ParseValue
        // reads that back as the same four bytes.
        line += "dword:" + QByteArray::number(DwordValue(data));
    } else if (value.type == 3) {
        line += "binary:" + data.toHex();
    } else {
        line += "hex(" + QByteArray::number(value.type) + "):" + data.toHex();
    }
    return line;
}

// Splits the line at its first "=" and then at the first ":" after it. Only the name and an "sz"
// payload are percent-decoded; the kind word is compared as written.
std::optional<StoredValue> ParseValue(const QByteArray& line) {
    const qsizetype equals = line.indexOf('=');
    if (equals < 0)
        return std::nullopt;
    const auto name = Decode(line.left(equals));
    if (!name)
        return std::nullopt;
    const QByteArray rest = line.mid(equals + 1);
    const qsizetype colon = rest.indexOf(':');
    if (colon < 0)
        return std::nullopt;
    const QByteArray kind = rest.left(colon);
    const QByteArray payload = rest.mid(colon + 1);

    StoredValue value;
    value.name = QString::fromUtf8(*name);
    if (kind == "sz") {
        const auto text = Decode(payload);
        if (!text)
            return std::nullopt;
        value.type = 1;
        // Adds back the final NUL that SerializeValue left out of the written text.
        value.data = *text + '\0';
    } else if (kind == "dword") {
        bool ok = false;
        // Only a decimal that fits in an int is accepted, so "-1" works but "4294967295" makes the
        // file corrupt.
        const int number = payload.toInt(&ok);
        if (!ok)
            return std::nullopt;
        value.type = 4;
        value.data = DwordBytes(number);
    } else if (kind == "binary") {
        const auto bytes = DecodeHex(payload);
        if (!bytes)
            return std::nullopt;
        value.type = 3;
        value.data = *bytes;
    } else if (kind.startsWith("hex(") && kind.endsWith(')')) {
        bool ok = false;
        // For "hex(7)" this takes the single character between the brackets, giving 7.
        const int type = kind.mid(4, kind.size() - 5).toInt(&ok);
        const auto bytes = DecodeHex(payload);
        if (!ok || !bytes)
            return std::nullopt;
        value.type = type;
        value.data = *bytes;
    } else {
        return std::nullopt;
    }
    return value;
}

}  // namespace

// Byte i holds bits 8i to 8i+7, so 258 gives 02 01 00 00 and -1 gives FF FF FF FF.
QByteArray DwordBytes(std::int32_t number) {
    const auto u = static_cast<std::uint32_t>(number);
    QByteArray bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<char>((u >> (8 * i)) & 0xff);
    return bytes;
}

// Reads only the first four bytes; SerializeValue calls it only when the data is exactly four
// bytes long.
std::int32_t DwordValue(const QByteArray& bytes) {
    std::uint32_t u = 0;
    for (int i = 0; i < 4; ++i)
        u |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i])) << (8 * i);
    return static_cast<std::int32_t>(u);
}

// --- SettingsTree ---------------------------------------------------------------------------

QString SettingsTree::NormalizePath(const QString& path) {
    // "\A\\B\" becomes "A\B", and a path made only of separators becomes "", the root.
    return path.split(u'\\', Qt::SkipEmptyParts).join(u'\\');
}

// A linear, case-insensitive search. The pointer it returns points into m_keys and is valid only
// until the next key is added or removed.
StoredKey* SettingsTree::FindKey(const QString& path) {
    const QString normalized = NormalizePath(path);
    for (StoredKey& key : m_keys) {
        if (SameName(key.path, normalized))
            return &key;
    }
    return nullptr;
}

const StoredKey* SettingsTree::FindKey(const QString& path) const {
    return const_cast<SettingsTree*>(this)->FindKey(path);
}

// Creates the root "" first, then each missing prefix in order: "A\B\C" adds "A", "A\B" and
// "A\B\C". Keys that already exist keep their first spelling.
StoredKey& SettingsTree::EnsureKey(const QString& path) {
    const QStringList parts = NormalizePath(path).split(u'\\', Qt::SkipEmptyParts);
    QString current;
    if (!FindKey(current))
        m_keys.append(StoredKey{current, {}});
    for (const QString& part : parts) {
        current = current.isEmpty() ? part : current + u'\\' + part;
        if (!FindKey(current))
            m_keys.append(StoredKey{current, {}});
    }
    // Looked up again after all appends, because an append can move entries that were found
    // earlier.
    return *FindKey(current);
}

bool SettingsTree::RemoveKey(const QString& path) {
    const QString normalized = NormalizePath(path);
    // The root can never be removed, and a key that still has children is refused before any
    // search.
    if (normalized.isEmpty() || !SubkeyNames(normalized).isEmpty())
        return false;
    for (qsizetype i = 0; i < m_keys.size(); ++i) {
        if (SameName(m_keys[i].path, normalized)) {
            m_keys.removeAt(i);
            return true;
        }
    }
    return false;
}

// Returns only direct children: under "A", the keys "A\B" and "A\B\C" give just "B". For the root
// the prefix is empty, so every top-level key matches.
QStringList SettingsTree::SubkeyNames(const QString& path) const {
    const QString normalized = NormalizePath(path);
    const QString prefix = normalized.isEmpty() ? QString() : normalized + u'\\';
    QStringList names;
    for (const StoredKey& key : m_keys) {
        if (key.path.isEmpty() || !key.path.startsWith(prefix, Qt::CaseInsensitive))
            continue;
        const QString rest = key.path.mid(prefix.size());
        if (!rest.isEmpty() && !rest.contains(u'\\'))
            names.append(rest);
    }
    return names;
}

StoredValue* SettingsTree::FindValue(StoredKey& key, const QString& name) {
    for (StoredValue& value : key.values) {
        if (SameName(value.name, name))
            return &value;
    }
    return nullptr;
}

// Reuses the non-const search, which does not modify the key.
const StoredValue* SettingsTree::FindValue(const StoredKey& key, const QString& name) {
    return FindValue(const_cast<StoredKey&>(key), name);
}

// A name already present, in any letter case, keeps its place and its first spelling; only its
// type and data change. New names go at the end.
void SettingsTree::SetValue(StoredKey& key, const QString& name, std::int32_t type,
                            const QByteArray& data) {
    if (StoredValue* existing = FindValue(key, name)) {
        existing->type = type;
        existing->data = data;
        return;
    }
    key.values.append(StoredValue{name, type, data});
}

// Removes the first match only; SetValue never creates a second value with the same name.
bool SettingsTree::RemoveValue(StoredKey& key, const QString& name) {
    for (qsizetype i = 0; i < key.values.size(); ++i) {
        if (SameName(key.values[i].name, name)) {
            key.values.removeAt(i);
            return true;
        }
    }
    return false;
}

// --- SettingsFile ---------------------------------------------------------------------------

SettingsFile::SettingsFile(QString fileName) : m_fileName(std::move(fileName)) {}

// Checks in this order: missing, not a regular file or not openable, read error, too large, then
// unparsable. Each failure records its state and returns an empty tree.
SettingsTree SettingsFile::Load() {
    QFile file(m_fileName);
    if (!file.exists()) {
        m_state = State::Missing;
        return {};
    }
    // Only a regular file is read: a device or a pipe in its place could block or never end.
    if (!QFileInfo(m_fileName).isFile() || !file.open(QIODevice::ReadOnly)) {
        m_state = State::Unreadable;
        return {};
    }
    // Reading one byte past the limit tells a file of exactly 4 MiB from a larger one without
    // reading all of it.
    const QByteArray content = file.read(kMaximumFileSize + 1);
    if (file.error() != QFileDevice::NoError) {
        m_state = State::Unreadable;
        return {};
    }
    if (content.size() > kMaximumFileSize) {
        m_state = State::Corrupt;
        return {};
    }
    std::optional<SettingsTree> tree = Parse(content);
    if (!tree) {
        m_state = State::Corrupt;
        return {};
    }
    m_state = State::Read;
    return std::move(*tree);
}

bool SettingsFile::Save(const SettingsTree& tree) {
    // Find out what is on disk now: an unreadable file is never replaced (its values
    // would be lost), a corrupt one is kept aside for whoever wants to look at it.
    Load();
    if (m_state == State::Unreadable)
        return false;
    const QFileInfo info(m_fileName);
    // Save stops with nothing written when the folder step fails.
    if (!MakeOwnerOnlyFolder(info.absolutePath()))
        return false;
    if (m_state == State::Corrupt) {
        const QString aside = m_fileName + QStringLiteral(".corrupt");
        // The old copy is removed first because QFile::copy does not overwrite an existing file.
        QFile::remove(aside);
        if (!QFile::copy(m_fileName, aside))
            return false;
    }
    QSaveFile file(m_fileName);
    // Permissions are set on the temporary file before any content goes in, so the committed file
    // is owner-only.
    if (!file.open(QIODevice::WriteOnly) ||
        !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return false;
    const QByteArray content = Serialize(tree).toUtf8();
    // A short write returns without commit, and QSaveFile then discards the temporary file,
    // leaving the old file in place.
    if (file.write(content) != content.size())
        return false;
    return file.commit();
}

// Writes the header, then each key as "[path]" followed by its values, in tree order. The root is
// written as "[]", and a value line looks like "Server=sz:host%201".
QString SettingsFile::Serialize(const SettingsTree& tree) {
    QByteArray out = QByteArray(kHeader) + '\n';
    for (const StoredKey& key : tree.Keys()) {
        out += '[' + Encode(key.path.toUtf8()) + "]\n";
        for (const StoredValue& value : key.values)
            out += SerializeValue(value) + '\n';
    }
    return QString::fromUtf8(out);
}

std::optional<SettingsTree> SettingsFile::Parse(const QByteArray& content) {
    // Lines are split at LF; a trailing CR is then dropped, so files with CRLF line endings parse
    // the same way.
    QList<QByteArray> lines = content.split('\n');
    if (lines.isEmpty())
        return std::nullopt;
    for (QByteArray& line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
    }
    if (lines.first() != kHeader)
        return std::nullopt;

    SettingsTree tree;
    StoredKey* current = nullptr;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray& line = lines[i];
        // Blank lines and lines starting with "#" are skipped. Encode escapes "#", so lines
        // written by Serialize never start with it.
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        if (line.startsWith('[')) {
            if (!line.endsWith(']'))
                return std::nullopt;
            // For "[A]" this decodes the text between the brackets, giving "A".
            const auto path = Decode(line.mid(1, line.size() - 2));
            if (!path)
                return std::nullopt;
            const QString text = QString::fromUtf8(*path);
            // A path that is not clean UTF-8 is not ours.
            if (text.toUtf8() != *path)
                return std::nullopt;
            // A repeated section header joins the key already made, and a repeated value name
            // keeps the last data given for it.
            current = &tree.EnsureKey(text);
            continue;
        }
        // A value line before any section header makes the whole file corrupt, as does any other
        // bad line. Load then reports Corrupt, and Save keeps a copy aside before replacing the
        // file.
        if (!current)
            return std::nullopt;
        const auto value = ParseValue(line);
        if (!value)
            return std::nullopt;
        SettingsTree::SetValue(*current, value->name, value->type, value->data);
    }
    return tree;
}
