/*
 * Implements the part shared by every plant kind: loading stored records into a key index,
 * ordering them for export, building and describing keys, and finding the records that rows and
 * references name. Load fills m_stored and indexes it both by id and by folded key text, marking a
 * key held by several stored records as ambiguous; during an import, AddImported then adds entries
 * for new records. Lookups go through KeyOfTexts, so keys match regardless of letter case as
 * Folded treats it. By default the virtual import steps do nothing, and NewId hands out ids above
 * the highest stored one.
 */
#include "PlantKind.h"

#include "PlantCells.h"
#include "ShownText.h"

#include <algorithm>
#include <utility>

namespace {

constexpr QChar kKeySeparator = u'\x1f';

// Letter case ignored first, so that an export's order does not depend on how a code was
// typed; then exactly, so that the order is always the same.
int CompareTexts(const QString& a, const QString& b) {
    const int folded = PlantCells::Folded(a).compare(PlantCells::Folded(b));
    return folded != 0 ? folded : a.compare(b);
}

}  // namespace

// Key columns are kept in column order, and that order fixes how KeyOf, Describe and SortedRows
// read a key.
PlantKind::PlantKind(QString name, QVector<PlantColumn> columns)
    : m_name(std::move(name)), m_columns(std::move(columns)) {
    for (int i = 0; i < m_columns.size(); ++i) {
        if (m_columns[i].key) {
            m_keyColumns << i;
        }
    }
}

PlantKind::~PlantKind() = default;

QStringList PlantKind::ColumnNames() const {
    QStringList names;
    for (const PlantColumn& column : m_columns) {
        names << column.name;
    }
    return names;
}

int PlantKind::ColumnOf(const QString& name) const {
    for (int i = 0; i < m_columns.size(); ++i) {
        if (m_columns[i].name.compare(name, Qt::CaseInsensitive) == 0) {
            return i;
        }
    }
    return -1;
}

// m_nextId ends one past the highest stored id: ids 3 and 7 give 8, and no records give 1. A key
// seen a second time keeps the first record's entry and is only marked ambiguous.
void PlantKind::Load(QSqlDatabase db) {
    m_stored = LoadRecords(db);
    m_keys.clear();
    m_storedById.clear();
    m_nextId = 1;
    for (int i = 0; i < m_stored.size(); ++i) {
        const PlantRecord& record = m_stored[i];
        m_nextId = std::max(m_nextId, record.id + 1);
        m_storedById.insert(record.id, i);
        const QString key = KeyOf(record.values);
        const auto found = m_keys.find(key);
        if (found != m_keys.end()) {
            found->ambiguous = true;
        } else {
            m_keys.insert(key, Entry{record.id, i, {}, false});
        }
    }
}

QVector<QStringList> PlantKind::SortedRows() const {
    QVector<QStringList> rows;
    rows.reserve(m_stored.size());
    for (const PlantRecord& record : m_stored) {
        rows << record.values;
    }
    // Compares the key columns first and then every column from the first, each folded and then
    // exact, so records with equal keys still sort the same way every time.
    const auto keyFirst = [this](const QStringList& a, const QStringList& b) {
        for (const int column : m_keyColumns) {
            if (const int order = CompareTexts(a[column], b[column]); order != 0) {
                return order < 0;
            }
        }
        for (int column = 0; column < a.size(); ++column) {
            if (const int order = CompareTexts(a[column], b[column]); order != 0) {
                return order < 0;
            }
        }
        return false;
    };
    std::sort(rows.begin(), rows.end(), keyFirst);
    return rows;
}

QString PlantKind::KeyOf(const QStringList& values) const {
    QStringList texts;
    for (const int column : m_keyColumns) {
        // value() yields an empty text for a column past the end of the list.
        texts << values.value(column);
    }
    return KeyOfTexts(texts);
}

QString PlantKind::KeyOfTexts(const QStringList& keyTexts) {
    QStringList folded;
    folded.reserve(keyTexts.size());
    for (const QString& text : keyTexts) {
        folded << PlantCells::Folded(text);
    }
    return folded.join(kKeySeparator);
}

QString PlantKind::Describe(const QStringList& values) const {
    QStringList texts;
    for (const int column : m_keyColumns) {
        texts << values.value(column);
    }
    return DescribeKey(texts);
}

QString PlantKind::DescribeKey(const QStringList& keyTexts) const {
    QStringList shown;
    for (const QString& text : keyTexts) {
        shown << u'"' + ShownText(text, 40) + u'"';
    }
    const QString noun = QStringLiteral("the ") + Noun();
    // A kind with no key columns is named by its noun alone.
    return shown.isEmpty() ? noun : noun + u' ' + shown.join(QStringLiteral(", "));
}

const PlantKind::Entry* PlantKind::Find(const QString& key) const {
    const auto found = m_keys.constFind(key);
    return found == m_keys.cend() ? nullptr : &found.value();
}

PlantKind::Entry* PlantKind::FindForImport(const QString& key) {
    const auto found = m_keys.find(key);
    return found == m_keys.end() ? nullptr : &found.value();
}

// This overwrites any entry with the same key; ReadRow calls it only when FindForImport found
// none.
void PlantKind::AddImported(const QString& key, int id, const RowOrigin& origin) {
    m_keys.insert(key, Entry{id, -1, origin, false});
}

QStringList PlantKind::KeyTextsOf(int id) const {
    const auto found = m_storedById.constFind(id);
    if (found == m_storedById.cend()) {
        return {};
    }
    QStringList texts;
    for (const int column : m_keyColumns) {
        texts << m_stored[found.value()].values[column];
    }
    return texts;
}

QStringList PlantKind::ReferenceTexts(const QString& key, const QStringList& given) const {
    const Entry* entry = Find(key);
    // Unknown keys and records new in this import (stored -1) keep the referring row's texts,
    // while a stored record gives its own, so references keep the stored letter case.
    if (!entry || entry->stored < 0) {
        return given;
    }
    QStringList texts;
    for (const int column : m_keyColumns) {
        texts << m_stored[entry->stored].values[column];
    }
    return texts;
}

QStringList PlantKind::Resolve(const QStringList& keyTexts) const {
    const QString key = KeyOfTexts(keyTexts);
    const Entry* entry = Find(key);
    if (!entry) {
        throw PlantCells::Refused(QStringLiteral("neither the database nor this import holds %1")
                                      .arg(DescribeKey(keyTexts)));
    }
    if (entry->ambiguous) {
        throw PlantCells::Refused(
            QStringLiteral("the database holds more than one record of %1: tell them apart "
                           "first")
                .arg(DescribeKey(keyTexts)));
    }
    return ReferenceTexts(key, keyTexts);
}

int PlantKind::IdOf(const QStringList& keyTexts) const {
    const Entry* entry = Find(KeyOfTexts(keyTexts));
    // Returns 0 for an unknown key, and also for an imported row that failed, since AddImported
    // recorded it with id 0.
    return entry ? entry->id : 0;
}

const PlantRecord* PlantKind::Adopt(const QStringList&, const QBitArray&) {
    return nullptr;
}

void PlantKind::Complete(QStringList&, const PlantRecord*, const RowOrigin&, QVector<RowProblem>&) {
}

// Each call moves the counter on, so every new record of one import gets a distinct id.
int PlantKind::NewId(const QStringList&) {
    return NextId();
}

QVector<LateProblem> PlantKind::Finish(QSqlDatabase, bool) {
    return {};
}
