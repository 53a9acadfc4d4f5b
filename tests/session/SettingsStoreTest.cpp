/*
 * Tests the settings store that keeps registry-style keys and typed values in one text file: a
 * "TolvaneSettings 1" header, bracketed key paths, then one "name=type:data" line per value. Each
 * test goes through CRegAPI or the program's helpers and then checks the raw file, a parsed
 * SettingsFile tree or a fresh store's read-back. No store object carries state from one test to
 * the next, because the fixture deletes the file's whole folder before and after each test. The
 * tests cover how types are chosen, defaults, letter case, bytes that are not UTF-8 or look like
 * file syntax, and corrupt, unreadable or unwritable places. They also cover concurrent writer
 * processes and leftover temporary or lock files.
 */
#include "CRegAPI.h"
#include "LoginSettings.h"
#include "SettingsFile.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <functional>
#include <memory>
#include <vector>

namespace {

// Every test starts without a settings file, in the private config home of the test run.
class SettingsStore : public ::testing::Test {
protected:
    void SetUp() override { RemoveStore(); }
    void TearDown() override { RemoveStore(); }

    static void RemoveStore() {
        const QFileInfo file(CRegAPI::StoreFilePath());
        // Removes the folder that holds the file, not only the file, so a ".corrupt" copy, a
        // ".lock" or a temporary file from the last test cannot affect the next one.
        QDir(file.absolutePath()).removeRecursively();
    }

    // Each call builds a new store object, so a value written through one object and read through
    // another has to have reached the file.
    static CRegAPI Store() { return OpenSettingsStore(); }

    static QByteArray FileContent() {
        QFile file(CRegAPI::StoreFilePath());
        // A missing or unopenable file gives an empty array, so the contains() checks fail instead
        // of the test stopping.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    static void WriteFile(const QByteArray& content) {
        // The folder has to be created first, because SetUp removed it.
        QDir().mkpath(QFileInfo(CRegAPI::StoreFilePath()).absolutePath());
        QFile file(CRegAPI::StoreFilePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    static SettingValue Get(const QString& name) {
        return Store().GetSetting(kRegAppName, kRegSection, name);
    }
};

TEST_F(SettingsStore, BuildKeyPath) {
    const struct {
        const char* base;
        const char* app;
        const char* section;
        const char* path;
    } cases[] = {
        {"Software\\", "Ferrowick", "TavishInventory", "Software\\Ferrowick\\TavishInventory"},
        {"Software\\", "Ferrowick", "", "Software\\Ferrowick"},
        {"", "Ferrowick", "", "Ferrowick"},
        {"", "Ferrowick", "TavishInventory", "Ferrowick\\TavishInventory"},
        {"Software", "Ferrowick", "S", "SoftwareFerrowick\\S"},  // no separator inserted
    };
    // Every case gets a new store, so the base path set in one case does not carry into the next.
    for (const auto& c : cases) {
        CRegAPI store;
        store.SetBaseKeyPath(QString::fromUtf8(c.base));
        EXPECT_EQ(store.BuildKeyPath(QString::fromUtf8(c.app), QString::fromUtf8(c.section)),
                  QString::fromUtf8(c.path));
    }
    // A default store shows the defaults: the current user's root and a base path that ends in a
    // separator, so the first case's layout applies to it.
    CRegAPI store;
    EXPECT_EQ(store.RootKey(), HKEY_CURRENT_USER);
    EXPECT_TRUE(store.BaseKeyPath().endsWith(u'\\'));
}

struct TypeCase {
    QString text;
    std::int32_t type;
    // readBack is the typed value, a number for REG_DWORD. shown is the text a box gets, with
    // numbers rewritten ("007" shows as "7") and empty text as a null string.
    SettingValue readBack;  // what QueryValue gives
    QString shown;          // what a box shows
};

// A text becomes REG_DWORD when, trimmed of spaces, it parses as a number that fits in 32 bits.
// Fractions round half to even (2.5 gives 2, 3.5 gives 4) and exponents count (-7e2 gives -700).
// "2147483648" is one above the 32-bit maximum and stays REG_SZ, and so does a dotted address.
TEST_F(SettingsStore, SaveSettingChoosesTheTypeByTheNumericRule) {
    const TypeCase cases[] = {
        {QStringLiteral("1234"), REG_DWORD, 1234, QStringLiteral("1234")},
        {QStringLiteral("007"), REG_DWORD, 7, QStringLiteral("7")},
        {QStringLiteral("2"), REG_DWORD, 2, QStringLiteral("2")},
        {QStringLiteral(" 12 "), REG_DWORD, 12, QStringLiteral("12")},
        {QStringLiteral("2.5"), REG_DWORD, 2, QStringLiteral("2")},
        {QStringLiteral("3.5"), REG_DWORD, 4, QStringLiteral("4")},
        {QStringLiteral("-7e2"), REG_DWORD, -700, QStringLiteral("-700")},
        {QStringLiteral("0"), REG_DWORD, 0, QStringLiteral("0")},
        {QStringLiteral("10.1.2.3"), REG_SZ, QStringLiteral("10.1.2.3"),
         QStringLiteral("10.1.2.3")},
        {QStringLiteral("2147483648"), REG_SZ, QStringLiteral("2147483648"),
         QStringLiteral("2147483648")},
        {QStringLiteral(""), REG_SZ, QStringLiteral(""), QString()},
        {QStringLiteral("plant-db"), REG_SZ, QStringLiteral("plant-db"),
         QStringLiteral("plant-db")},
        {QStringLiteral("O'Brien; --%_ [x]=y:z"), REG_SZ, QStringLiteral("O'Brien; --%_ [x]=y:z"),
         QStringLiteral("O'Brien; --%_ [x]=y:z")},
        {QStringLiteral("  line\nbreak\ttab  "), REG_SZ, QStringLiteral("  line\nbreak\ttab  "),
         QStringLiteral("  line\nbreak\ttab  ")},
        {QStringLiteral("Müller ÿþ"), REG_SZ, QStringLiteral("Müller ÿþ"),
         QStringLiteral("Müller ÿþ")},
        {QString(100000, u'x'), REG_SZ, QString(100000, u'x'), QString(100000, u'x')},
    };
    for (const TypeCase& c : cases) {
        SCOPED_TRACE(c.text.left(40).toStdString());
        CRegAPI store = Store();
        // A type of 0 lets SaveSetting choose the type and report it through this argument. A
        // preset type forces it, as the explicit-types test shows.
        std::int32_t type = 0;
        store.SaveSetting(kRegAppName, kRegSection, QStringLiteral("Value"), c.text, type);
        EXPECT_EQ(type, c.type);
        const SettingValue read =
            store.QueryValue(store.BuildKeyPath(kRegAppName, kRegSection), QStringLiteral("Value"));
        EXPECT_EQ(read, c.readBack);
        // ReadSettingText takes only a value name, so it reads from the same application key the
        // store just wrote to.
        EXPECT_EQ(ReadSettingText(QStringLiteral("Value")), c.shown);
    }
}

TEST_F(SettingsStore, GetSettingReturnsTheDefaultForMissingAndEmptyValues) {
    // Without a default argument, a missing value reads as a null string.
    EXPECT_EQ(Get(QStringLiteral("Server")), SettingValue(QString()));
    EXPECT_EQ(Store().GetSetting(kRegAppName, kRegSection, QStringLiteral("Server"), 5),
              SettingValue(5));
    CRegAPI store = Store();
    store.SaveSetting(kRegAppName, kRegSection, QStringLiteral("Empty"), QString());
    store.SaveSetting(kRegAppName, kRegSection, QStringLiteral("Zero"), QStringLiteral("0"));
    // An empty text counts as missing, so the caller's default 5 comes back.
    EXPECT_EQ(store.GetSetting(kRegAppName, kRegSection, QStringLiteral("Empty"), 5),
              SettingValue(5));
    // An empty text is stored as text (one NUL), not as a number.
    EXPECT_EQ(store.QueryValue(store.BuildKeyPath(kRegAppName, kRegSection), "Empty"),
              SettingValue(QString()));
    // On disk an empty text is the type tag with nothing after the colon.
    EXPECT_TRUE(FileContent().contains("\nEmpty=sz:\n"));
    // A number is returned as a number, also when it is 0.
    EXPECT_EQ(store.GetSetting(kRegAppName, kRegSection, QStringLiteral("Zero"), 5),
              SettingValue(0));
}

TEST_F(SettingsStore, TheProgramsValuesLiveUnderTheApplicationKey) {
    CRegAPI store = Store();
    store.SaveSetting(kRegAppName, kRegSection, QStringLiteral("Server"),
                      QStringLiteral("plant-db"));
    store.SaveSetting(kRegAppName, kRegSection, QStringLiteral("Database"), QStringLiteral("2008"));
    const QByteArray content = FileContent();
    // The header line comes first. A file without it is treated as corrupt, as the corrupt-file
    // test shows.
    EXPECT_TRUE(content.startsWith("TolvaneSettings 1\n"));
    // Values appear under their key in the order they were written, and a number is stored as
    // decimal digits after "dword:".
    EXPECT_TRUE(content.contains(
        "[Software\\Ferrowick\\TavishInventory]\nServer=sz:plant-db\nDatabase=dword:2008\n"))
        << content.toStdString();
    // Full path through QueryValue; key and value names ignore letter case.
    EXPECT_EQ(store.QueryValue(QStringLiteral("Software\\Ferrowick\\TavishInventory"),
                               QStringLiteral("Server")),
              SettingValue(QStringLiteral("plant-db")));
    // Letter case is ignored in the application, section and value names alike.
    EXPECT_EQ(store.GetSetting(QStringLiteral("FERROWICK"), QStringLiteral("tavishinventory"),
                               QStringLiteral("SERVER")),
              SettingValue(QStringLiteral("plant-db")));
    // Another base path is another key.
    CRegAPI other;
    // The base path becomes part of the key, so this store sees none of the values written under
    // the default base.
    other.SetBaseKeyPath(QStringLiteral("Other\\"));
    EXPECT_TRUE(
        other.GetSetting(kRegAppName, kRegSection, QStringLiteral("Server")).ToText().isEmpty());
    // Only the current user's branch is kept: other roots read empty and drop writes.
    other.SetBaseKeyPath(kRegBasePath);
    // Only HKEY_CURRENT_USER is kept in the file, so any other root reads empty and a write to it
    // leaves the file unchanged.
    other.SetRootKey(HKEY_LOCAL_MACHINE);
    EXPECT_EQ(other.GetSetting(kRegAppName, kRegSection, QStringLiteral("Server")),
              SettingValue(QString()));
    other.SaveSetting(kRegAppName, kRegSection, QStringLiteral("Machine"), QStringLiteral("x"));
    EXPECT_FALSE(FileContent().contains("Machine"));
}

TEST_F(SettingsStore, ExplicitTypesAndTheLowLevelMembers) {
    CRegAPI store = Store();
    const QString key = store.BuildKeyPath(kRegAppName, kRegSection);
    // Forcing REG_SZ keeps "1234" as text, where the numeric rule would have made it a number.
    std::int32_t type = REG_SZ;
    store.SaveSetting(kRegAppName, kRegSection, QStringLiteral("Text"), QStringLiteral("1234"),
                      type);
    EXPECT_EQ(store.QueryValue(key, "Text"), SettingValue(QStringLiteral("1234")));
    // Forcing REG_DWORD on a text that does not parse stores nothing under that name.
    type = REG_DWORD;  // a text that is no number is not written as one
    store.SaveSetting(kRegAppName, kRegSection, QStringLiteral("Bad"), QStringLiteral("abc"), type);
    EXPECT_TRUE(store.QueryValue(key, "Bad").IsEmpty());
    // Raw bytes with a NUL, 0xff and text that looks like SQL come back unchanged through the byte
    // overload.
    const QByteArray bytes("\x00\x01\xff;--", 6);
    store.SaveSetting(kRegAppName, kRegSection, QStringLiteral("Bytes"), bytes);
    EXPECT_EQ(store.QueryValue(key, "Bytes"), SettingValue(bytes));
    store.SaveSetting(kRegAppName, kRegSection, QStringLiteral("Number"), -5);
    EXPECT_EQ(store.QueryValue(key, "Number"), SettingValue(-5));

    const RegKeyHandle handle = store.OpenKey(kRegAppName, kRegSection);
    ASSERT_TRUE(handle.IsOpen());
    // A type the store does not handle still returns 0, but nothing is written.
    EXPECT_EQ(store.SetValueEx(handle, QStringLiteral("Odd"), 7, QStringLiteral("x")), 0);
    EXPECT_TRUE(store.QueryValue(key, "Odd").IsEmpty());  // another type writes nothing
    EXPECT_EQ(store.SetValueEx(handle, QStringLiteral("Direct"), REG_SZ, QStringLiteral("d")), 0);
    SettingValue value;
    EXPECT_EQ(store.QueryValueEx(handle, QStringLiteral("Direct"), value), 0);
    EXPECT_EQ(value, SettingValue(QStringLiteral("d")));
    // An invalid handle gives a nonzero result.
    EXPECT_NE(store.SetValueEx(RegKeyHandle(), QStringLiteral("x"), REG_SZ, "x"), 0);
    // OpenKey does not create keys, so a section never written cannot be opened.
    EXPECT_FALSE(store.OpenKey(kRegAppName, QStringLiteral("Missing")).IsOpen());
    CRegAPI bare;
    bare.SetBaseKeyPath(QString());
    // With an empty base, an empty application and section name the root key, and opening it
    // succeeds.
    EXPECT_TRUE(bare.OpenKey(QString(), QString()).IsOpen());  // the root itself
}

TEST_F(SettingsStore, ValuesOfOtherTypesOrBrokenSizesAreNotRead) {
    WriteFile(
        "TolvaneSettings 1\n"
        "[Software\\Ferrowick\\TavishInventory]\n"
        "Multi=hex(7):610062000000\n"
        "NoNul=hex(1):4142\n"
        "Empty=hex(1):\n"
        "Short=hex(4):0102\n");
    CRegAPI store = Store();
    const RegKeyHandle handle = store.OpenKey(kRegAppName, kRegSection);
    SettingValue value(QStringLiteral("before"));
    // A multi-string entry gives -1 and leaves the caller's value as it was.
    EXPECT_EQ(store.QueryValueEx(handle, QStringLiteral("Multi"), value), -1);
    EXPECT_EQ(value, SettingValue(QStringLiteral("before")));
    // A text entry of zero bytes reads as success but does not touch the value.
    EXPECT_EQ(store.QueryValueEx(handle, QStringLiteral("Empty"), value), 0);
    EXPECT_EQ(value, SettingValue(QStringLiteral("before")));  // a text of size 0: untouched
    // Two bytes are too short for a 32-bit number, so the read fails.
    EXPECT_NE(store.QueryValueEx(handle, QStringLiteral("Short"), value), 0);
    EXPECT_EQ(value, SettingValue(QStringLiteral("before")));
    // A text whose data lacks a trailing NUL loses its last byte, as if that byte were the
    // terminator: two bytes give one character.
    EXPECT_EQ(Get(QStringLiteral("NoNul")),
              SettingValue(QStringLiteral("A")));  // last byte dropped
    EXPECT_EQ(Get(QStringLiteral("Multi")), SettingValue(QString()));
    // Writing another value keeps the unreadable ones as they are.
    store.SaveSetting(kRegAppName, kRegSection, QStringLiteral("Server"), QStringLiteral("s"));
    // Entries the store cannot read are copied through unchanged when the file is rewritten for
    // another value.
    EXPECT_TRUE(FileContent().contains("Multi=hex(7):610062000000\n"));
}

// A value written by hand that is not UTF-8 stays byte for byte when the store rewrites
// the file for another value (found by fuzz/SettingsFileFuzz.cpp).
TEST_F(SettingsStore, TextBytesThatAreNotUtf8SurviveARewrite) {
    const struct {
        const char* line;
        QByteArray data;
    } cases[] = {
        {"Raw=sz:O\x89"
         "Brien",
         QByteArray("O\x89"
                    "Brien",
                    7) +
             '\0'},
        {"Escaped=sz:%FF%FE", QByteArray("\xff\xfe", 2) + '\0'},
        {"Cut=sz:%C3", QByteArray("\xc3", 1) + '\0'},
    };
    // The cases cover a raw high byte, percent escapes of bytes that are not valid UTF-8, and a
    // cut-off UTF-8 lead byte. After the rewrite, each one's stored data is exactly those bytes
    // plus one terminating NUL.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // Each case overwrites the whole file, so the entries of earlier cases are gone.
        WriteFile(QByteArray("TolvaneSettings 1\n[Software\\Ferrowick\\TavishInventory]\n") +
                  c.line + '\n');
        Store().SaveSetting(kRegAppName, kRegSection, QStringLiteral("Server"),
                            QStringLiteral("s"));
        // Parse returns no tree for a file it rejects, so has_value() also checks that the
        // rewritten file is still valid.
        const auto tree = SettingsFile::Parse(FileContent());
        ASSERT_TRUE(tree.has_value());
        const StoredKey* key =
            tree->FindKey(QStringLiteral("Software\\Ferrowick\\TavishInventory"));
        ASSERT_NE(key, nullptr);
        // The value name is whatever comes before the first '=' in the case's line.
        const QString name = QString::fromLatin1(c.line).section(u'=', 0, 0);
        const StoredValue* value = SettingsTree::FindValue(*key, name);
        ASSERT_NE(value, nullptr);
        EXPECT_EQ(value->type, REG_SZ);
        EXPECT_EQ(value->data, c.data);
    }
}

// Names and texts here begin with '#', contain brackets, '=' or ':', carry edge spaces, or hold a
// literal "%41". The writer must escape them so that reading back gives the same strings and not
// comments, keys, split entries or decoded escapes.
TEST_F(SettingsStore, NamesAndTextsThatLookLikeTheFileLayoutSurvive) {
    const struct {
        const char* section;
        const char* name;
        const char* text;
    } cases[] = {
        {"TavishInventory", "#Note", "#not a comment"},
        {"#Section", "Value", "x"},
        {"TavishInventory", "[Key]", "[Key]"},
        {"TavishInventory", "a=b:c", "sz:=x"},
        {"TavishInventory", " Spaced ", "%41 stays %41"},
    };
    CRegAPI store = Store();
    for (const auto& c : cases) {
        store.SaveSetting(kRegAppName, QString::fromUtf8(c.section), QString::fromUtf8(c.name),
                          QString::fromUtf8(c.text));
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(
            store.GetSetting(kRegAppName, QString::fromUtf8(c.section), QString::fromUtf8(c.name)),
            SettingValue(QString::fromUtf8(c.text)));
    }
}

TEST_F(SettingsStore, ListingAndDeleting) {
    CRegAPI store = Store();
    store.SaveSetting(kRegAppName, kRegSection, QStringLiteral("Server"), QStringLiteral("s"));
    store.SaveSetting(kRegAppName, kRegSection, QStringLiteral("Shift"), QStringLiteral("2"));
    store.SaveSetting(kRegAppName, QStringLiteral("Other"), QStringLiteral("X"),
                      QStringLiteral("x"));
    store.CreateKey(QStringLiteral("Software\\Ferrowick\\Other\\Deeper"));

    // Rows come back in write order with their stored types: "2" was saved as a number.
    const auto rows = store.GetAllSettings(kRegAppName, kRegSection);
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].first, QStringLiteral("Server"));
    EXPECT_EQ(rows[0].second, SettingValue(QStringLiteral("s")));
    EXPECT_EQ(rows[1].second, SettingValue(2));
    EXPECT_TRUE(store.GetAllSettings(kRegAppName, QStringLiteral("Missing")).isEmpty());
    // Subkeys are listed in the order they were created. "Deeper" sits under "Other" and is not
    // listed at this level.
    EXPECT_EQ(store.GetAllKeys(kRegAppName),
              QStringList({QStringLiteral("TavishInventory"), QStringLiteral("Other")}));
    EXPECT_TRUE(store.GetAllKeys(kRegAppName, kRegSection).isEmpty());

    // The value name is matched regardless of letter case.
    store.DeleteSetting(kRegAppName, kRegSection, QStringLiteral("shift"));
    EXPECT_EQ(store.GetAllSettings(kRegAppName, kRegSection).size(), 1);
    // With no value name, DeleteSetting removes the key, but not while it still has a subkey.
    store.DeleteSetting(kRegAppName, QStringLiteral("Other"));  // has a subkey: stays
    EXPECT_EQ(store.GetAllKeys(kRegAppName).size(), 2);
    store.DeleteSetting(kRegAppName, kRegSection);
    EXPECT_EQ(store.GetAllKeys(kRegAppName), QStringList({QStringLiteral("Other")}));
    EXPECT_EQ(Get(QStringLiteral("Server")), SettingValue(QString()));
}

TEST_F(SettingsStore, ACorruptFileReadsEmptyAndIsKeptAsideOnTheNextWrite) {
    // Each case breaks the format a different way: random bytes, no header, a line without '=', a
    // cut-off percent escape, an unknown type, an unclosed bracket, a value before any key, a
    // number over 32 bits, an oversized file, and an empty file.
    const QByteArray corrupt[] = {
        QByteArray("\x00\xff\xfe garbage", 12),
        "[Software\\Ferrowick\\TavishInventory]\nServer=sz:s\n",  // no header
        "TolvaneSettings 1\n[Software\\Ferrowick\\TavishInventory]\nServer\n",
        "TolvaneSettings 1\n[Software\\Ferrowick\\TavishInventory]\nServer=sz:%4\n",
        "TolvaneSettings 1\n[Software\\Ferrowick\\TavishInventory]\nBlob=binary:abc\n",
        "TolvaneSettings 1\n[Software\\Ferrowick\\TavishInventory\nServer=sz:s\n",
        "TolvaneSettings 1\nServer=sz:s\n",  // a value outside any key
        "TolvaneSettings 1\n[Software\\Ferrowick\\TavishInventory]\nN=dword:99999999999\n",
        "TolvaneSettings 1\n" + QByteArray(5 * 1024 * 1024, '#'),
        QByteArray(),
    };
    for (const QByteArray& content : corrupt) {
        SCOPED_TRACE(content.left(60).toStdString());
        // Clears the ".corrupt" copy from the previous case, so the check below compares against
        // this case's content.
        RemoveStore();
        WriteFile(content);
        EXPECT_EQ(Get(QStringLiteral("Server")), SettingValue(QString()));
        Store().SaveSetting(kRegAppName, kRegSection, QStringLiteral("Server"),
                            QStringLiteral("fresh"));
        EXPECT_EQ(Get(QStringLiteral("Server")), SettingValue(QStringLiteral("fresh")));
        // The next write moves the rejected file aside byte for byte as ".corrupt" and starts a
        // fresh file.
        QFile aside(CRegAPI::StoreFilePath() + QStringLiteral(".corrupt"));
        ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
        EXPECT_EQ(aside.readAll(), content);
    }
}

TEST_F(SettingsStore, AnUnreadableFileIsNeverReplaced) {
    // Things in the file's place that cannot be read as a settings file (a folder: as
    // root, permissions would not stop the test from reading a file; a device that never
    // ends). Nothing hangs, nothing is read, nothing replaces them.
    const QString path = CRegAPI::StoreFilePath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    // One case puts a folder where the file belongs. The other puts a link to a device that never
    // ends, so a read must neither hang nor take its data.
    const std::function<void()> arrange[] = {
        [&] { QDir().mkpath(path); },
        [&] { QFile::link(QStringLiteral("/dev/zero"), path); },
    };
    for (const auto& place : arrange) {
        place();
        EXPECT_EQ(Get(QStringLiteral("Server")), SettingValue(QString()));
        Store().SaveSetting(kRegAppName, kRegSection, QStringLiteral("Server"),
                            QStringLiteral("x"));
        // The save neither replaced the thing in the file's place nor wrote a regular file there.
        EXPECT_FALSE(QFileInfo(path).isFile());
        EXPECT_EQ(Get(QStringLiteral("Server")), SettingValue(QString()));
        // Both removals run, because either a folder or a link may be left from this case.
        QDir(path).removeRecursively();
        QFile::remove(path);
    }
}

TEST_F(SettingsStore, AnUnwritableFolderLosesTheValueSilently) {
    const QString folder = QFileInfo(CRegAPI::StoreFilePath()).absolutePath();
    QDir().mkpath(QFileInfo(folder).absolutePath());
    // A file at the folder's path stops the folder from being created, so every write must fail.
    QFile blocker(folder);  // a file where the folder should be
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    Store().SaveSetting(kRegAppName, kRegSection, QStringLiteral("Server"), QStringLiteral("x"));
    EXPECT_EQ(Get(QStringLiteral("Server")), SettingValue(QString()));
    // The only requirement here is that CreateKey returns when the folder cannot be made.
    Store().CreateKey(QStringLiteral("Software\\X"));
    // Removes the blocker so TearDown can clear the path.
    QFile::remove(folder);
}

// Stations run as one account share the file; each saves its own shift. Every save must
// stick as far as its program can tell, and the file stays whole.
TEST_F(SettingsStore, ProgramsSavingAtOnceEachFindTheirOwnValueSaved) {
    std::vector<std::unique_ptr<QProcess>> writers;
    for (int shift = 1; shift <= 6; ++shift) {
        auto writer = std::make_unique<QProcess>();
        writer->setProcessChannelMode(QProcess::ForwardedChannels);
        // Six processes save the same value name at the same time, each with its own number. A
        // writer exits nonzero when its own check finds that its save did not stick.
        writer->start(QStringLiteral(TOLVANE_SETTINGS_WRITER),
                      {QStringLiteral("Shift"), QString::number(shift), QStringLiteral("60")});
        writers.push_back(std::move(writer));
    }
    for (const auto& writer : writers) {
        ASSERT_TRUE(writer->waitForFinished(120000));
        EXPECT_EQ(writer->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(writer->exitCode(), 0) << "saves told they did not stick";
    }
    // The last writer wins, so the stored number must be one of 1 to 6, which also shows the file
    // still parses.
    const int stored = Get(QStringLiteral("Shift")).ToText().toInt();
    EXPECT_GE(stored, 1);
    EXPECT_LE(stored, 6);
    // No lock file may be left behind once every writer has finished.
    EXPECT_FALSE(QFileInfo::exists(CRegAPI::StoreFilePath() + QStringLiteral(".lock")));
}

TEST_F(SettingsStore, WritesLeaveNoTemporaryFilesBehind) {
    for (int i = 0; i < 3; ++i)
        Store().SaveSetting(kRegAppName, kRegSection, QStringLiteral("LastUser"),
                            QStringLiteral("user%1").arg(i));
    const QDir folder(QFileInfo(CRegAPI::StoreFilePath()).absolutePath());
    // Hidden files are listed too, so a leftover temporary file of any name would make this list
    // longer than the one settings file.
    EXPECT_EQ(folder.entryList(QDir::Files | QDir::Hidden),
              QStringList({QStringLiteral("settings.txt")}));
    EXPECT_EQ(Get(QStringLiteral("LastUser")), SettingValue(QStringLiteral("user2")));
}

}  // namespace
