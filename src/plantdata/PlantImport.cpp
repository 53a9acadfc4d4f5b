/*
 * Imports CSV files of plant data into the database. Import builds an Importer, and its Run loads
 * each kind in the PlantKinds order, reads every file given for that kind row by row, and then
 * lets the kind report problems that span its rows. In each file, the first row is a header that
 * maps the file's fields to the kind's columns. Every later row is read cell by cell, matched by
 * key against stored and already imported records, merged with the stored record, and counted as
 * inserted, updated or unchanged. Report counts every problem and keeps the first
 * ImportRefused::kListedProblems; once any problem is counted, writing stops and Run throws
 * ImportRefused at the end.
 */
#include "PlantImport.h"

#include "CsvReader.h"
#include "Database.h"
#include "PlantCells.h"
#include "PlantKinds.h"
#include "Record.h"
#include "Schema.h"
#include "ShownText.h"

#include <QBitArray>
#include <QSet>

#include <utility>

namespace PlantData {

// Builds "file line N, column C, value "V": rule" and leaves out the line when it is 0, the column
// when it is empty, and the value when hasValue is false, so an empty value still shows as "" when
// hasValue is set.
QString ImportProblem::Text() const {
    QString text = file;
    if (line > 0) {
        text += QStringLiteral(" line %1").arg(line);
    }
    if (!column.isEmpty()) {
        text += QStringLiteral(", column ") + column;
    }
    if (hasValue) {
        text += QStringLiteral(", value \"%1\"").arg(value);
    }
    return text + QStringLiteral(": ") + rule;
}

namespace {

// Writes one line for the count, one line per kept problem, and a tail when total exceeds the kept
// list: a total of 130 with 100 kept ends with "... and 30 more (the first 100 are listed).".
QString RefusalMessage(const QVector<ImportProblem>& problems, int total) {
    QStringList lines;
    lines << QStringLiteral("Nothing was imported: %1 %2.")
                 .arg(total)
                 .arg(total == 1 ? QStringLiteral("problem") : QStringLiteral("problems"));
    for (const ImportProblem& problem : problems) {
        lines << problem.Text();
    }
    if (total > problems.size()) {
        lines << QStringLiteral("... and %1 more (the first %2 are listed).")
                     .arg(total - problems.size())
                     .arg(problems.size());
    }
    return lines.join(u'\n');
}

}  // namespace

// The message is built from problems as an argument to the base constructor, which runs before the
// members are initialised, so the vector is still intact when it is moved into m_problems.
ImportRefused::ImportRefused(QVector<ImportProblem> problems, int total)
    : TolvaneError(RefusalMessage(problems, total)),
      m_problems(std::move(problems)),
      m_total(total) {}

namespace {

// Thrown by a row handler to stop reading a file whose header cannot be used.
struct FileAbandoned {};

// The header check and the cell check share this text, so both name the same remedy.
QString NotUtf8Rule() {
    return QStringLiteral(
        "is not UTF-8 text (the file was saved in another encoding, such as "
        "Latin-1: save it as CSV UTF-8)");
}

// Holds one import's state: the mode, the files (held by reference, so the caller's vector must
// outlive Run), and the problems counted so far across every file and kind.
class Importer {
public:
    Importer(QSqlDatabase db, const QVector<ImportFile>& files, ImportMode mode)
        : m_db(db), m_files(files), m_mode(mode) {}

    QVector<KindSummary> Run();

private:
    // A file being read, of one kind.
    struct FileState {
        PlantKind& kind;
        int file;
        KindSummary& summary;
        bool headerRead = false;
        // A field naming no column gets -1, but such a header abandons the file, so ReadRow never
        // sees -1.
        QVector<int> columnOfField;  // the kind's column of each field
        QBitArray present;           // the kind's columns the file has
        // Taken from the separator the reader detected, before the header is handled.
        bool decimalComma = false;
    };

    // After the first counted problem the rest of the import is still checked, but nothing more is
    // written.
    bool Writing() const { return m_mode == ImportMode::Write && m_total == 0; }
    void Report(const RowOrigin& origin, const QString& column, const QString* value,
                const QString& rule);
    void ReadFile(PlantKind& kind, int file, KindSummary& summary);
    void ReadHeader(FileState& state, const CsvRow& row);
    void ReadRow(FileState& state, const CsvRow& row);
    QStringList Merge(const PlantKind& kind, const QStringList& values, const QBitArray& present,
                      const PlantRecord* stored) const;
    void LockTables(const QStringList& tables);
    void KeepIdentitiesAhead(const QStringList& tables);

    QSqlDatabase m_db;
    const QVector<ImportFile>& m_files;
    ImportMode m_mode;
    QVector<ImportProblem> m_problems;
    int m_total = 0;
};

// Every call counts; only the first kListedProblems are kept, with the value cut by ShownText to
// 40. A null value means the problem has no value, which is distinct from an empty one.
void Importer::Report(const RowOrigin& origin, const QString& column, const QString* value,
                      const QString& rule) {
    ++m_total;
    if (m_problems.size() < ImportRefused::kListedProblems) {
        m_problems.append({m_files[origin.file].path, origin.line, column,
                           value ? ShownText(*value, 40) : QString(), value != nullptr, rule});
    }
}

QVector<KindSummary> Importer::Run() {
    // The schema is migrated before any kind loads, so LoadRecords reads the latest tables.
    PlantKinds::BringSchemaUpToDate(m_db);
    PlantKinds kinds;
    QStringList tables;
    for (const ImportFile& file : m_files) {
        // Each file's kind must be one of PlantKinds::Names, because the result of Find is used
        // without a null check.
        tables << kinds.Find(file.kind)->Tables();
    }
    tables.removeDuplicates();
    // Locking happens before any Load, so the records read and the next ids derived from them stay
    // valid until the caller's transaction ends.
    if (m_mode == ImportMode::Write) {
        LockTables(tables);
    }
    QVector<KindSummary> summaries;
    // Kinds are handled in dependency order, not file order, so a row can refer to a record from a
    // file of an earlier kind even when that file is listed later.
    for (PlantKind* kind : kinds.InOrder()) {
        kind->Load(m_db);
        KindSummary summary{kind->Name()};
        bool named = false;
        // All files of one kind are read before Finish, in the order given, so a key named in two
        // files of the same kind is reported as a duplicate.
        for (int file = 0; file < m_files.size(); ++file) {
            if (m_files[file].kind == kind->Name()) {
                named = true;
                ReadFile(*kind, file, summary);
            }
        }
        // Finish gets Writing() as it stands after all of this kind's rows, so its pending writes
        // are skipped once any problem was counted in any kind so far.
        for (const LateProblem& late : kind->Finish(m_db, Writing())) {
            Report(late.origin, kind->Columns()[late.column].name, &late.value, late.rule);
        }
        // Kinds without a file are still loaded, because others may refer to them, but they are
        // left out of the summary.
        if (named) {
            summaries << summary;
        }
    }
    // The throw waits until every kind has been read, so the refusal lists problems from all
    // files.
    if (m_total > 0) {
        throw ImportRefused(m_problems, m_total);
    }
    // Reached only when no problem was counted.
    if (m_mode == ImportMode::Write) {
        KeepIdentitiesAhead(tables);
    }
    return summaries;
}

// On a server, stations wait while the import writes these tables, so the keys and the
// ids it gives cannot change under it. An embedded file's transaction holds its write
// lock already.
void Importer::LockTables(const QStringList& tables) {
    // Embedded engines need no statement, and an empty table list would leave LOCK TABLE with
    // nothing to name.
    if (Schema::EngineOf(m_db) == SqlEngine::Postgres && !tables.isEmpty()) {
        Database::Execute(m_db,
                          QStringLiteral("LOCK TABLE %1 IN SHARE ROW EXCLUSIVE MODE")
                              .arg(tables.join(QStringLiteral(", "))),
                          {}, QStringLiteral("The plant's tables could not be locked"));
    }
}

// The import gave new records their ids itself; PostgreSQL's identities must move past
// them, so the next record a station makes gets a free one.
void Importer::KeepIdentitiesAhead(const QStringList& tables) {
    if (Schema::EngineOf(m_db) != SqlEngine::Postgres) {
        return;
    }
    // Runs after every row and every Finish, so all ids handed out are already in the tables.
    for (const QString& table : tables) {
        Database::Execute(
            m_db, RecordSource::Table(table).keepIdentityAhead, {},
            QStringLiteral("The key of the table %1 could not be moved on").arg(table));
    }
}

// The reader passes the header to ReadHeader as the first row and each later row to ReadRow. A
// CsvError ends the file with one problem at the error's line; FileAbandoned ends it with the
// problems ReadHeader already reported. Either way, the remaining files are still read.
void Importer::ReadFile(PlantKind& kind, int file, KindSummary& summary) {
    CsvReader reader;
    FileState state{kind, file, summary, false, {}, {}, false};
    try {
        reader.Read(m_files[file].path, [&](const CsvRow& row) {
            if (!state.headerRead) {
                // The separator is known only once the reader has seen the first line; a semicolon
                // file reads numbers with decimal commas.
                state.decimalComma = reader.Separator() == ';';
                ReadHeader(state, row);
            } else {
                ReadRow(state, row);
            }
        });
    } catch (const CsvError& error) {
        Report({file, error.line()}, QString(), nullptr, error.message());
        return;
    } catch (const FileAbandoned&) {
        return;
    }
    if (!state.headerRead) {
        Report({file, 0}, QString(), nullptr,
               QStringLiteral("is empty: its first line must name the columns (%1)")
                   .arg(kind.ColumnNames().join(QStringLiteral(", "))));
    }
}

void Importer::ReadHeader(FileState& state, const CsvRow& row) {
    state.headerRead = true;
    const RowOrigin origin{state.file, row.line};
    const PlantKind& kind = state.kind;
    // A header that is not UTF-8 cannot be matched to column names, so reading the file stops at
    // once.
    if (row.notUtf8Field >= 0) {
        Report(origin, QString(), nullptr, QStringLiteral("the header ") + NotUtf8Rule());
        throw FileAbandoned();
    }
    state.present = QBitArray(kind.Columns().size());
    // Comparing m_total with before separates this header's problems from those of earlier files;
    // every header problem is reported before the file is abandoned, so one run shows them all.
    const int before = m_total;
    if (row.fieldCount > CsvReader::kMaxFields) {
        Report(origin, QString(), nullptr,
               QStringLiteral("the header has %1 fields; %2 has %3 columns")
                   .arg(row.fieldCount)
                   .arg(kind.FileName())
                   .arg(kind.Columns().size()));
        throw FileAbandoned();
    }
    // Names match ignoring letter case. columnOfField gets one entry per field, even for rejected
    // ones, so field i of every row maps to columnOfField[i].
    for (const QString& name : row.fields) {
        const int column = kind.ColumnOf(name);
        if (column < 0) {
            Report(origin, QString(), &name,
                   QStringLiteral("is not a column of %1 (its columns: %2)")
                       .arg(kind.FileName(), kind.ColumnNames().join(QStringLiteral(", "))));
        } else if (state.present.testBit(column)) {
            Report(origin, QString(), &name,
                   QStringLiteral("names the column %1 a second time")
                       .arg(kind.Columns()[column].name));
        } else {
            state.present.setBit(column);
        }
        state.columnOfField << column;
    }
    for (int column = 0; column < kind.Columns().size(); ++column) {
        if (kind.Columns()[column].required && !state.present.testBit(column)) {
            Report(origin, QString(), nullptr,
                   QStringLiteral("the header lacks the column %1, which %2 must have")
                       .arg(kind.Columns()[column].name, kind.FileName()));
        }
    }
    if (m_total > before) {
        throw FileAbandoned();
    }
}

// Picks a value for each column of the kind. The stored value, or the default for a new record, is
// used when the file lacks the column, and also for KeepWhenEmpty with an empty field. AddToList
// uses CodeList of the stored codes followed by the file's codes, and anything else uses the
// file's value. For example, stored "12" with an empty field stays "12" under KeepWhenEmpty but
// becomes "" under Replace.
QStringList Importer::Merge(const PlantKind& kind, const QStringList& values,
                            const QBitArray& present, const PlantRecord* stored) const {
    QStringList merged;
    for (int column = 0; column < kind.Columns().size(); ++column) {
        const PlantColumn& definition = kind.Columns()[column];
        const QString storedValue = stored ? stored->values[column] : definition.defaultText;
        if (!present.testBit(column)) {
            merged << storedValue;
        } else if (definition.merge == PlantColumn::Merge::KeepWhenEmpty &&
                   values[column].isEmpty()) {
            merged << storedValue;
        } else if (definition.merge == PlantColumn::Merge::AddToList) {
            merged << PlantCells::CodeList(PlantCells::Codes(storedValue) +
                                           PlantCells::Codes(values[column]));
        } else {
            merged << values[column];
        }
    }
    return merged;
}

void Importer::ReadRow(FileState& state, const CsvRow& row) {
    PlantKind& kind = state.kind;
    const RowOrigin origin{state.file, row.line};
    const int columns = static_cast<int>(state.columnOfField.size());
    // A count mismatch means the fields cannot be placed in columns, so nothing else is checked
    // and the key is not recorded.
    if (row.fieldCount != columns) {
        Report(origin, QString(), nullptr,
               QStringLiteral("has %1 fields where the header names %2 columns (a value that "
                              "holds the separator must be between quotes)")
                   .arg(row.fieldCount)
                   .arg(columns));
        return;
    }
    // Indexed by the kind's column; columns the file lacks stay empty here, and Merge fills them.
    QStringList values(kind.Columns().size());
    bool cellsRead = true;
    bool keyRead = true;
    for (int field = 0; field < columns; ++field) {
        const int column = state.columnOfField[field];
        // The reader marks one field per row as not UTF-8 and reports it at row.notUtf8Line rather
        // than at the row's line.
        if (field == row.notUtf8Field) {
            Report({state.file, row.notUtf8Line}, kind.Columns()[column].name, nullptr,
                   NotUtf8Rule());
            cellsRead = false;
            // A bad key cell leaves the row's key unknown, so the duplicate checks below are
            // skipped; a bad non-key cell still lets the key be claimed.
            keyRead = keyRead && !kind.Columns()[column].key;
            continue;
        }
        try {
            values[column] = kind.ReadCell(column, row.fields[field], state.decimalComma);
        } catch (const PlantCells::Refused& refused) {
            Report(origin, kind.Columns()[column].name, &row.fields[field], refused.message());
            cellsRead = false;
            keyRead = keyRead && !kind.Columns()[column].key;
        }
    }
    if (!keyRead) {
        return;
    }
    const QString key = kind.KeyOf(values);
    PlantKind::Entry* entry = kind.FindForImport(key);
    if (entry && entry->named.line > 0) {
        const QString where = entry->named.file == state.file
                                  ? QStringLiteral("line %1").arg(entry->named.line)
                                  : QStringLiteral("line %1 of %2")
                                        .arg(entry->named.line)
                                        .arg(m_files[entry->named.file].path);
        Report(
            origin, QString(), nullptr,
            QStringLiteral("names %1 again (%2 names it first)").arg(kind.Describe(values), where));
        return;
    }
    // The key is marked as named before refusing, so a later row with the same key gets the
    // duplicate message instead of this one again.
    if (entry && entry->ambiguous) {
        entry->named = origin;
        Report(origin, QString(), nullptr,
               QStringLiteral("the database holds more than one record of %1: tell them apart "
                              "first")
                   .arg(kind.Describe(values)));
        return;
    }
    if (!cellsRead) {
        // Named all the same, so that later rows naming it are not refused for that too.
        if (entry) {
            entry->named = origin;
        } else {
            // Id 0 marks a record that was named but given no id.
            kind.AddImported(key, 0, origin);
        }
        return;
    }
    // Without an entry, the kind may Adopt a stored record that has no key of its own; otherwise
    // stored is null and the row is a new record.
    const PlantRecord* stored =
        entry ? &kind.StoredRecord(entry->stored) : kind.Adopt(values, state.present);
    QStringList merged = Merge(kind, values, state.present, stored);
    QVector<RowProblem> problems;
    // Complete may change merged, for example by resolving references or ordering lists, before it
    // is compared with the stored values.
    kind.Complete(merged, stored, origin, problems);
    for (const RowProblem& problem : problems) {
        // When the problem has no column, this binds to a temporary empty text, and null is passed
        // as the value.
        const QString& value = problem.column >= 0 ? merged[problem.column] : QString();
        Report(origin, problem.column >= 0 ? kind.Columns()[problem.column].name : QString(),
               problem.column >= 0 ? &value : nullptr, problem.rule);
    }
    // Only a new record without problems takes an id from the kind, so failed rows use up no ids
    // and are recorded with 0.
    const int id = stored ? stored->id : (problems.isEmpty() ? kind.NewId(merged) : 0);
    // The key is claimed even when the row has problems, so a later row naming it is reported as a
    // duplicate.
    if (entry) {
        entry->named = origin;
    } else {
        kind.AddImported(key, id, origin);
    }
    if (!problems.isEmpty()) {
        return;
    }
    // Counting happens in both modes, so a check reports what a write would do.
    if (!stored) {
        ++state.summary.inserted;
    } else if (merged == stored->values) {
        ++state.summary.unchanged;
        return;
    } else {
        ++state.summary.updated;
    }
    if (Writing()) {
        kind.Write(m_db, merged, stored, id);
    }
}

}  // namespace

// Each call uses a fresh Importer, so problems and counts never carry over from one import to the
// next.
QVector<KindSummary> Import(QSqlDatabase db, const QVector<ImportFile>& files, ImportMode mode) {
    return Importer(db, files, mode).Run();
}

}  // namespace PlantData
