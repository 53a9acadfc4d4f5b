/*
 * Maps a table or view onto an in-memory set of records. RecordSource describes one source, built
 * once per process: its fields in select order, which of them the write table stores, the key, the
 * defaults for new rows, and prebuilt SELECT, INSERT, DELETE and per-column-set UPDATE statements.
 * Record loads rows with LoadWhere, walks them with a cursor, converts each value to its field's
 * type and marks changed columns dirty. Save writes a new row as an INSERT or a stored row as an
 * UPDATE of its dirty columns, then re-reads the row through the view. Text that fails to parse as
 * a number is kept aside and blocks Save until it is replaced.
 */
#include "Record.h"

#include "Criteria.h"
#include "Database.h"
#include "RecordError.h"

#include <QMutex>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlRecord>
#include <cmath>
#include <functional>
#include <memory>
#include <unordered_map>

// ---------------------------------------------------------------------------------------
// RecordSource

namespace {

// The key is the first field unless a write table names its own. A field is stored when the write
// table has a column of the same name, compared without case, and a new row starts from that
// column's default. Without a write table nothing is stored. keyIndex is -1 when the key is not
// one of the fields.
std::unique_ptr<RecordSource> BuildSource(const QString& readFrom, const QVector<ColumnDef>& fields,
                                          const TableDef* writeTable) {
    auto source = std::make_unique<RecordSource>();
    source->readFrom = readFrom;
    source->fields = fields;
    source->key = fields.isEmpty() ? QString() : fields.first().name;
    if (writeTable) {
        source->writeTo = writeTable->name;
        source->key = writeTable->key;
    }
    for (int i = 0; i < fields.size(); ++i) {
        bool stored = false;
        QVariant initial;
        if (writeTable) {
            for (const ColumnDef& column : writeTable->columns) {
                if (column.name.compare(fields[i].name, Qt::CaseInsensitive) == 0) {
                    stored = true;
                    initial = column.defaultValue;
                    break;
                }
            }
        }
        source->stored.append(stored);
        source->initialValues.append(initial);
        source->indexByName.insert(fields[i].name.toLower(), i);
    }
    source->keyIndex = source->IndexOf(source->key);
    source->BuildStatements();
    return source;
}

// One placeholder per value; for example, 3 gives "?, ?, ?".
QString Markers(qsizetype count) {
    QStringList markers;
    for (qsizetype i = 0; i < count; ++i) {
        markers << QStringLiteral("?");
    }
    return markers.join(u", ");
}

// Builds each source once per id under one mutex and hands out a reference that lasts for the
// process, since the object behind the unique_ptr never moves. When build throws, the slot stays
// empty and the next call tries again.
const RecordSource& CachedSource(const QString& id,
                                 const std::function<std::unique_ptr<RecordSource>()>& build) {
    static QMutex mutex;
    static std::unordered_map<std::string, std::unique_ptr<RecordSource>> cache;
    QMutexLocker lock(&mutex);
    auto& slot = cache[id.toStdString()];
    if (!slot) {
        slot = build();
    }
    return *slot;
}

// Criteria that start with ORDER BY, in any case and after any spaces, are appended as they are
// instead of after WHERE.
bool StartsWithOrderBy(const QString& criteria) {
    static const QRegularExpression orderBy(QStringLiteral("^\\s*order\\s+by\\b"),
                                            QRegularExpression::CaseInsensitiveOption);
    return orderBy.match(criteria).hasMatch();
}

}  // namespace

const RecordSource& RecordSource::Table(const QString& table) {
    // The table: and view: prefixes keep a table and a view of the same name apart in the cache.
    return CachedSource(QStringLiteral("table:") + table, [&] {
        const TableDef* def = Schema::FindTable(table);
        if (!def) {
            throw RecordError(QStringLiteral("Unknown Table %1").arg(table));
        }
        return BuildSource(def->name, def->columns, def);
    });
}

const RecordSource& RecordSource::View(const QString& view, const QString& writeTable) {
    // The write table is part of the id, so one view used with different write tables gets
    // separate sources. An empty writeTable leaves writeTo empty, which makes the source
    // read-only.
    return CachedSource(QStringLiteral("view:") + view + u':' + writeTable, [&] {
        const ViewDef* def = Schema::FindView(view);
        if (!def) {
            throw RecordError(QStringLiteral("Unknown View %1").arg(view));
        }
        const TableDef* table = writeTable.isEmpty() ? nullptr : Schema::FindTable(writeTable);
        return BuildSource(def->name, def->Fields(), table);
    });
}

int RecordSource::IndexOf(const QString& column) const {
    // Names are looked up trimmed and in lower case; an unknown name gives -1.
    return indexByName.value(column.trimmed().toLower(), -1);
}

void RecordSource::BuildStatements() {
    QStringList names;
    for (const ColumnDef& field : fields) {
        names << field.name;
    }
    // The SELECT lists every field in order, so column i of a result is field i, which LoadWhere
    // and RefreshCurrent depend on.
    select = QStringLiteral("SELECT %1 FROM %2").arg(names.join(u", "), readFrom);
    selectByKey = select + QStringLiteral(" WHERE %1 = ?").arg(key);
    if (writeTo.isEmpty()) {
        return;
    }
    deleteByKey = QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(writeTo, key);
    // Moves the table's serial sequence up to its largest key, at least 1, so keys the database
    // generates later do not collide with keys given explicitly.
    keepIdentityAhead = QStringLiteral(
                            "SELECT setval(pg_get_serial_sequence('%1', '%2'), "
                            "GREATEST((SELECT MAX(%2) FROM %1), 1))")
                            .arg(writeTo, key.toLower());
    QStringList columns;
    for (int i = 0; i < fields.size(); ++i) {
        if (stored[i] && i != keyIndex) {
            columns << fields[i].name;
        }
    }
    // The column list is the stored fields without the key; the explicit-key form appends the key
    // last, the order in which Record::Insert adds its values. Index 1, used for PostgreSQL, adds
    // RETURNING so the new key comes back from the statement.
    for (const bool explicitKey : {false, true}) {
        const QStringList written = explicitKey ? columns + QStringList{key} : columns;
        const QString insert = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                   .arg(writeTo, written.join(u", "), Markers(written.size()));
        m_insert[0][explicitKey] = insert;
        m_insert[1][explicitKey] = insert + QStringLiteral(" RETURNING ") + key;
    }
}

const QString& RecordSource::Insert(SqlEngine engine, bool explicitKey) const {
    return m_insert[engine == SqlEngine::Postgres][explicitKey];
}

QString RecordSource::Update(const QBitArray& columns) const {
    // One statement per set of changed columns, built on first use and cached. The mutex guards
    // the cache because a const source shared between records changes it. The key is the last
    // placeholder.
    QMutexLocker lock(&m_updatesMutex);
    QString& statement = m_updates[columns];
    if (statement.isEmpty()) {
        QStringList assignments;
        for (int i = 0; i < fields.size(); ++i) {
            if (columns.testBit(i)) {
                assignments << fields[i].name + QStringLiteral(" = ?");
            }
        }
        statement = QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?")
                        .arg(writeTo, assignments.join(u", "), key);
    }
    return statement;
}

// ---------------------------------------------------------------------------------------
// Record

Record::Record(const RecordSource& source)
    : m_source(&source), m_connection(QString::fromLatin1(Database::DefaultConnection)) {}

Record::~Record() = default;

void Record::Connect(const QString& server, const QString& database, const QString& userName,
                     const QString& password) {
    // Whether it opened is IsConnected(); a refused login is no error.
    static_cast<void>(Database::Connect(server, database, userName, password));
}

bool Record::IsConnected() const {
    return Database::IsOpen(m_connection);
}

void Record::UseConnection(const QString& connectionName) {
    m_connection = connectionName;
}

QSqlDatabase Record::Db() const {
    return Database::Connection(m_connection);
}

SqlEngine Record::Engine() const {
    return Schema::EngineOf(Db());
}

QSqlQuery Record::Run(const QString& sql, const QVariantList& values) const {
    return Database::Execute(Db(), sql, values);
}

QVariant Record::RunScalar(const QString& sql, const QVariantList& values) const {
    // Gives the first column of the first row, or an invalid QVariant when the query returned no
    // row.
    QSqlQuery query = Run(sql, values);
    const QVariant value = query.next() ? query.value(0) : QVariant();
    Database::RequireEnded(query);
    return value;
}

// arg1 is a row limit and arg2 a number of rows to skip, each 0 for none; arg3 must be 0. The
// loaded rows replace the set, the cursor goes to the first row, and pending changes and bad
// numbers are dropped. Returns whether any row came back.
bool Record::LoadWhere(const QString& criteria, int arg1, int arg2, int arg3) {
    if (arg3 != 0) {
        throw RecordError(QStringLiteral("LoadWhere Takes 0 As Its Third Number"));
    }
    if (arg1 < 0 || arg2 < 0) {
        throw RecordError(QStringLiteral("LoadWhere Takes No Negative Row Counts"));
    }
    CheckCriteria(criteria);
    QString sql = m_source->select;
    if (!criteria.trimmed().isEmpty()) {
        sql += StartsWithOrderBy(criteria) ? QStringLiteral(" ") : QStringLiteral(" WHERE ");
        sql += AdaptCriteria(criteria, Engine());
    }
    if (arg1 > 0) {
        sql += QStringLiteral(" LIMIT %1").arg(arg1);
    }
    if (arg2 > 0) {
        // SQLite accepts OFFSET only after a LIMIT, so LIMIT -1 (no limit) is added when none was
        // given. Example: arg1 0 and arg2 20 give " LIMIT -1 OFFSET 20".
        sql +=
            (arg1 > 0 || Engine() == SqlEngine::Postgres) ? QString() : QStringLiteral(" LIMIT -1");
        sql += QStringLiteral(" OFFSET %1").arg(arg2);
    }
    QSqlQuery query = Run(sql);
    QVector<Row> rows;
    const int n = m_source->fields.size();
    while (query.next()) {
        Row row;
        row.values.resize(n);
        row.dirty.fill(false, n);
        for (int i = 0; i < n; ++i) {
            row.values[i] = Converted(i, query.value(i));
        }
        rows.append(std::move(row));
    }
    Database::RequireEnded(query);
    m_rows = std::move(rows);
    m_current = m_rows.isEmpty() ? -1 : 0;
    m_changed = false;
    m_badNumbers.clear();
    return !m_rows.isEmpty();
}

bool Record::EndOfSet() const {
    return !HasCurrent();
}

bool Record::HasCurrent() const {
    return m_current >= 0 && m_current < m_rows.size();
}

// Does nothing, because LoadWhere reads whole rows.
void Record::ReadCurrent(bool) {}

void Record::MoveFirst() {
    m_current = m_rows.isEmpty() ? -1 : 0;
}

// Stops one past the last row, at the end of the set, and from there it does not move.
void Record::MoveNext() {
    if (HasCurrent()) {
        ++m_current;
    }
}

int Record::RecordCount() const {
    return static_cast<int>(m_rows.size());
}

int Record::RequireIndex(const QString& column) const {
    // The error shows at most 64 characters of the name asked for.
    const int index = m_source->IndexOf(ResolveColumn(column.trimmed()));
    if (index < 0) {
        throw RecordError(QStringLiteral("%1 Has No Column Named \"%2\"")
                              .arg(m_source->readFrom, column.left(64)));
    }
    return index;
}

// A database NULL becomes its type's empty value: 0, 0.0, a null text, or an invalid date or
// date-time. Dates stored as text are read from their first ten characters. Date-times have the
// space between date and time turned into T, so "yyyy-MM-dd HH:mm:ss" parses as ISO.
QVariant Record::Converted(int index, const QVariant& raw) const {
    switch (m_source->fields[index].type) {
        case FieldType::Int:
            return raw.isNull() ? 0 : raw.toInt();
        case FieldType::Double:
            return raw.isNull() ? 0.0 : raw.toDouble();
        case FieldType::Text:
            return raw.isNull() ? QString() : raw.toString();
        case FieldType::Date: {
            if (raw.isNull()) {
                return QDate();
            }
            if (raw.metaType().id() == QMetaType::QDate) {
                return raw.toDate();
            }
            return QDate::fromString(raw.toString().left(10), Qt::ISODate);
        }
        case FieldType::DateTime: {
            if (raw.isNull()) {
                return QDateTime();
            }
            if (raw.metaType().id() == QMetaType::QDateTime) {
                return raw.toDateTime();
            }
            return QDateTime::fromString(raw.toString().replace(u' ', u'T'), Qt::ISODate);
        }
    }
    return raw;
}

QVariant Record::FieldAt(int index) const {
    if (!HasCurrent()) {
        // With no current row every field reads as its type's empty value; for example, an Int
        // field reads 0.
        return Converted(index, QVariant());
    }
    return m_rows[m_current].values[index];
}

QVariant Record::Value(const QString& column) const {
    return FieldAt(RequireIndex(column));
}

int Record::IntField(const char* column) const {
    return FieldAt(RequireIndex(QString::fromLatin1(column))).toInt();
}

double Record::DoubleField(const char* column) const {
    return FieldAt(RequireIndex(QString::fromLatin1(column))).toDouble();
}

QString Record::TextField(const char* column) const {
    return FieldAt(RequireIndex(QString::fromLatin1(column))).toString();
}

QDate Record::DateField(const char* column) const {
    return FieldAt(RequireIndex(QString::fromLatin1(column))).toDate();
}

QDateTime Record::DateTimeField(const char* column) const {
    return FieldAt(RequireIndex(QString::fromLatin1(column))).toDateTime();
}

Record::Row& Record::CurrentRow() {
    if (!HasCurrent()) {
        throw RecordError(QStringLiteral("No Current %1 Record To Change").arg(m_source->readFrom));
    }
    return m_rows[m_current];
}

bool Record::IsFieldChanged(const char* column) const {
    const int index = RequireIndex(QString::fromLatin1(column));
    // Without a current row no field counts as changed.
    return HasCurrent() && m_rows[m_current].dirty[index];
}

void Record::SetField(const char* column, const QVariant& value) {
    SetFieldAt(RequireIndex(QString::fromLatin1(column)), value);
}

void Record::SetFieldAt(int index, const QVariant& value) {
    Row& row = CurrentRow();
    const QVariant converted = Converted(index, value);
    // Assigning a value directly clears any unparsed number text kept for the column.
    m_badNumbers.remove(index);
    // An assignment that matches the current value both in value and in being null leaves the
    // column clean and the record unchanged.
    if (row.values[index] == converted && row.values[index].isNull() == converted.isNull()) {
        return;
    }
    row.values[index] = converted;
    row.dirty[index] = true;
    m_changed = true;
}

// Returning false lets SetValue parse the text by the column's type.
bool Record::StoreText(int, const QString&) {
    return false;
}

void Record::CheckFields(QStringList&) const {}

void Record::SetValue(const QString& column, const QString& text) {
    const int index = RequireIndex(column);
    CurrentRow();  // refuse before anything changes
    if (StoreText(index, text)) {
        return;
    }
    const QString trimmed = text.trimmed();
    switch (m_source->fields[index].type) {
        case FieldType::Int: {
            bool ok = true;
            // Empty text stores 0. Text that does not parse, such as "12a", also stores 0 but is
            // kept as a bad number, which marks the record changed and makes Save refuse it.
            const int value = trimmed.isEmpty() ? 0 : trimmed.toInt(&ok);
            SetFieldAt(index, ok ? value : 0);
            if (!ok) {
                m_badNumbers.insert(index, text);
                m_changed = true;
            }
            return;
        }
        case FieldType::Double: {
            bool ok = true;
            double value = trimmed.isEmpty() ? 0.0 : trimmed.toDouble(&ok);
            // "nan" and "inf" read as numbers but are no weight: no check could hold them.
            ok = ok && std::isfinite(value);
            SetFieldAt(index, ok ? value : 0.0);
            if (!ok) {
                m_badNumbers.insert(index, text);
                m_changed = true;
            }
            return;
        }
        case FieldType::Text:
            SetFieldAt(index, text);
            return;
        case FieldType::Date: {
            // Accepts ISO and yyyy/MM/dd. Empty text stores an invalid date; any other unreadable
            // text throws at once, unlike a bad number, which waits for Save.
            QDate date = QDate::fromString(trimmed, Qt::ISODate);
            if (!date.isValid()) {
                date = QDate::fromString(trimmed, QStringLiteral("yyyy/MM/dd"));
            }
            if (!trimmed.isEmpty() && !date.isValid()) {
                throw RecordError(QStringLiteral("\"%1\" Is Not A Date").arg(text.left(64)));
            }
            SetFieldAt(index, date);
            return;
        }
        case FieldType::DateTime: {
            // Tries ISO first, then a space between date and time, with the same empty and error
            // rules as for dates.
            QDateTime stamp = QDateTime::fromString(trimmed, Qt::ISODate);
            if (!stamp.isValid()) {
                stamp = QDateTime::fromString(trimmed, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            }
            if (!trimmed.isEmpty() && !stamp.isValid()) {
                throw RecordError(
                    QStringLiteral("\"%1\" Is Not A Date And Time").arg(text.left(64)));
            }
            SetFieldAt(index, stamp);
            return;
        }
    }
}

bool Record::IsChanged() const {
    return m_changed;
}

void Record::AcceptChanges() {
    // Only the changed flag is reset; the row's dirty columns stay dirty and Save still writes
    // them.
    m_changed = false;
}

void Record::AddNew() {
    // The new row holds the write table's column defaults, converted to the field types; it is
    // appended and becomes current.
    Row row;
    const int n = m_source->fields.size();
    row.values.resize(n);
    row.dirty.fill(false, n);
    row.isNew = true;
    for (int i = 0; i < n; ++i) {
        row.values[i] = Converted(i, m_source->initialValues[i]);
        // A new row writes every stored column, defaults included.
        row.dirty[i] = m_source->stored[i];
    }
    m_rows.append(std::move(row));
    m_current = static_cast<int>(m_rows.size()) - 1;
    m_changed = false;
    m_badNumbers.clear();
}

// Converts a value into what the statement binds. Text goes as given, and a never-set text as
// empty text. A valid date or date-time goes as text; an invalid one goes as a null value.
QVariant Record::ForDatabase(int index, const QVariant& value) const {
    const FieldType type = m_source->fields[index].type;
    if (type == FieldType::Text) {
        const QString text = value.toString();
        if (text.contains(QChar(u'\0'))) {
            throw RecordError(QStringLiteral("%1 Contains A NUL Character, Which Cannot Be Stored")
                                  .arg(m_source->fields[index].name));
        }
        // Text columns hold no NULL: a text that was never set is stored as an empty one.
        return text.isNull() ? QStringLiteral("") : text;
    }
    if (type == FieldType::Date) {
        const QDate date = value.toDate();
        return date.isValid() ? QVariant(date.toString(Qt::ISODate))
                              : QVariant(QMetaType::fromType<QString>());
    }
    if (type == FieldType::DateTime) {
        const QDateTime stamp = value.toDateTime();
        return stamp.isValid() ? QVariant(stamp.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")))
                               : QVariant(QMetaType::fromType<QString>());
    }
    return value;
}

// Before anything is written, this refuses, in order: a read-only source, no current row, kept bad
// numbers (with the message Validate builds, one problem per line), then columns it cannot write.
// Only after that does a new row become an INSERT and a stored row an UPDATE.
void Record::Save() {
    if (m_source->writeTo.isEmpty()) {
        throw RecordError(QStringLiteral("%1 Records Cannot Be Saved").arg(m_source->readFrom));
    }
    Row& row = CurrentRow();
    if (!m_badNumbers.isEmpty()) {
        Validate(QStringLiteral("\n"));
        throw RecordError(m_validationMessage);
    }
    RefuseUnwritableChanges(row);
    if (row.isNew) {
        Insert(row);
    } else {
        Update(row);
    }
    m_changed = false;
}

// A change that Save could not write (a column the view shows from another table, the key
// of a stored row) is refused before anything is written, rather than dropped in silence.
void Record::RefuseUnwritableChanges(const Row& row) const {
    QStringList unwritable;
    for (int i = 0; i < m_source->fields.size(); ++i) {
        const bool keyOfStoredRow = i == m_source->keyIndex && !row.isNew;
        if (row.dirty[i] && (!m_source->stored[i] || keyOfStoredRow)) {
            unwritable << m_source->fields[i].name;
        }
    }
    if (unwritable.isEmpty()) {
        return;
    }
    throw RecordError(
        QStringLiteral("%1 Cannot Be Saved Through %2 (It Writes Only %3); Nothing Was Saved")
            .arg(unwritable.join(QStringLiteral(", ")), m_source->readFrom, StoredColumnsText()));
}

QString Record::StoredColumnsText() const {
    QStringList columns;
    for (int i = 0; i < m_source->fields.size(); ++i) {
        if (m_source->stored[i] && i != m_source->keyIndex) {
            columns << m_source->fields[i].name;
        }
    }
    return columns.join(QStringLiteral(", "));
}

void Record::Insert(Row& row) {
    const int keyIndex = m_source->keyIndex;
    // A key above 0 already in the new row is written as given; otherwise the database picks one.
    const bool explicitKey = keyIndex >= 0 && row.values[keyIndex].toInt() > 0;
    QVariantList values;
    // Values go in the order BuildStatements listed the columns: stored non-key fields, then the
    // key when one is given.
    for (int i = 0; i < m_source->fields.size(); ++i) {
        if (m_source->stored[i] && i != keyIndex) {
            values << ForDatabase(i, row.values[i]);
        }
    }
    if (explicitKey) {
        values << row.values[keyIndex];  // an explicit key (imports, demo data)
    }
    const bool postgres = Engine() == SqlEngine::Postgres;
    const QString insert = m_source->Insert(Engine(), explicitKey);
    QSqlQuery query = Run(insert, values);
    int key = 0;
    if (postgres) {
        // The server sends the new key before it commits (waiting for a synchronous
        // standby): a commit that fails then, or a server gone meanwhile, must not pass
        // for a saved row, so the answer is read to its end.
        key = query.next() ? query.value(0).toInt() : 0;
        Database::RequireEnded(query);
    } else {
        // SQLite reports the generated key through lastInsertId.
        key = query.lastInsertId().toInt();
    }
    if (postgres && explicitKey) {
        Run(m_source->keepIdentityAhead);  // keep the identity ahead of explicitly given keys
    }
    // The row now counts as stored and clean; RefreshCurrent puts the key in and re-reads the
    // view's columns.
    row.isNew = false;
    row.dirty.fill(false);
    RefreshCurrent(key);
}

void Record::Update(Row& row) {
    const int keyIndex = m_source->keyIndex;
    // Only dirty, stored, non-key columns are written, and that set of columns picks the cached
    // UPDATE statement.
    QBitArray columns(m_source->fields.size());
    QVariantList values;
    for (int i = 0; i < m_source->fields.size(); ++i) {
        if (!row.dirty[i] || !m_source->stored[i] || i == keyIndex) {
            continue;
        }
        columns.setBit(i);
        values << ForDatabase(i, row.values[i]);
    }
    // Nothing writable changed, so no statement runs.
    if (values.isEmpty()) {
        return;
    }
    const int key = row.values[keyIndex].toInt();
    values << key;
    QSqlQuery query = Run(m_source->Update(columns), values);
    // No row has that key any longer, so nothing was written.
    if (query.numRowsAffected() == 0) {
        throw RecordError(QStringLiteral("The %1 Record %2 No Longer Exists; It Was Not Saved")
                              .arg(m_source->writeTo)
                              .arg(key));
    }
    row.dirty.fill(false);
    RefreshCurrent(key);
}

// Reads the saved row back, so that columns the database computes (views) are current.
void Record::RefreshCurrent(int key) {
    const int keyIndex = m_source->keyIndex;
    Row& row = m_rows[m_current];
    if (keyIndex >= 0) {
        row.values[keyIndex] = key;
    }
    // When reading and writing go through one table, the row already holds what was written; only
    // a view is re-read. If the view no longer finds the key, the values stay as they were.
    if (m_source->readFrom == m_source->writeTo) {
        return;
    }
    QSqlQuery query = Run(m_source->selectByKey, {key});
    if (query.next()) {
        for (int i = 0; i < m_source->fields.size(); ++i) {
            row.values[i] = Converted(i, query.value(i));
        }
    }
    Database::RequireEnded(query);
}

void Record::Delete() {
    Row& row = CurrentRow();
    // A row that was never saved is only dropped from memory, which works on read-only sources
    // too.
    if (!row.isNew) {
        if (m_source->writeTo.isEmpty()) {
            throw RecordError(
                QStringLiteral("%1 Records Cannot Be Deleted").arg(m_source->readFrom));
        }
        Run(m_source->deleteByKey, {row.values[m_source->keyIndex].toInt()});
    }
    m_rows.removeAt(m_current);
    // The cursor then points at the row that followed. Deleting the last of 3 rows leaves 2 rows
    // and m_current at 2, the end of the set.
    if (m_current >= m_rows.size()) {
        m_current = static_cast<int>(m_rows.size());  // end of set
    }
    m_changed = false;
    m_badNumbers.clear();
}

void Record::Clear() {
    m_rows.clear();
    m_current = -1;
    m_changed = false;
    m_badNumbers.clear();
    m_validationMessage.clear();
}

// Bad-number problems are sorted, then CheckFields adds its own after them; returns true when
// neither found any.
bool Record::Validate(const QString& separator) {
    QStringList problems;
    for (auto it = m_badNumbers.cbegin(); it != m_badNumbers.cend(); ++it) {
        problems << QStringLiteral("%1 Must Be A Number (Not \"%2\")")
                        .arg(m_source->fields[it.key()].name, it.value().left(64));
    }
    problems.sort();
    CheckFields(problems);
    m_validationMessage = problems.join(separator);
    return problems.isEmpty();
}

QString Record::ValidationMessage() const {
    return m_validationMessage;
}
