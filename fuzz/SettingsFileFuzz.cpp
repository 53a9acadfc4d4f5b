// The settings file parser over any file content: read or refused, never more. A tree
// that was read is written again and must read back as the same tree, and every value
// must come out of the store's typed reader.
#include "FuzzSupport.h"

#include "SettingsFile.h"

namespace {

bool SameTree(const SettingsTree& a, const SettingsTree& b) {
    if (a.Keys().size() != b.Keys().size()) {
        return false;
    }
    for (qsizetype i = 0; i < a.Keys().size(); ++i) {
        const StoredKey& x = a.Keys().at(i);
        const StoredKey& y = b.Keys().at(i);
        if (x.path != y.path || x.values.size() != y.values.size()) {
            return false;
        }
        for (qsizetype j = 0; j < x.values.size(); ++j) {
            const StoredValue& v = x.values.at(j);
            const StoredValue& w = y.values.at(j);
            if (v.name != w.name || v.type != w.type || v.data != w.data) {
                return false;
            }
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray content = Fuzz::Bytes(data, size);
    const std::optional<SettingsTree> tree = SettingsFile::Parse(content);
    if (!tree) {
        return 0;
    }
    for (const StoredKey& key : tree->Keys()) {
        (void)tree->SubkeyNames(key.path);
        for (const StoredValue& value : key.values) {
            if (value.type == 4 && value.data.size() == 4) {
                (void)DwordValue(value.data);
            }
        }
    }
    const QString written = SettingsFile::Serialize(*tree);
    const std::optional<SettingsTree> reread = SettingsFile::Parse(written.toUtf8());
    Fuzz::Check(reread.has_value(), "a tree written again reads", written);
    Fuzz::Check(SameTree(*tree, *reread), "a tree written again reads the same", written);
    return 0;
}
