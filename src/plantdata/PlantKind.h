#pragma once

#include <QBitArray>
#include <QHash>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVector>

// One column of a kind's file.
struct PlantColumn {
    // How an imported value meets the stored one.
    enum class Merge {
        Replace,        // the file's value is the record's value
        KeepWhenEmpty,  // an empty field leaves the stored value
        AddToList,      // a list of codes: the file's codes are added to the stored ones
    };
    QString name;              // as the header names it (letter case ignored)
    bool required = false;     // the header must name it
    bool key = false;          // part of the key that names a record
    QString defaultText = {};  // a new record's value when the file has no such column
    Merge merge = Merge::Replace;

    static PlantColumn Key(const char* name) { return {QString::fromLatin1(name), true, true}; }
    static PlantColumn Required(const char* name) { return {QString::fromLatin1(name), true}; }
    static PlantColumn Optional(const char* name, const char* defaultText = "",
                                Merge merge = Merge::Replace) {
        return {QString::fromLatin1(name), false, false, QString::fromLatin1(defaultText), merge};
    }
};

// A record as the files show it: the canonical text of each column (in the kind's column
// order) and the record's key in the database.
struct PlantRecord {
    int id = 0;
    QStringList values;
};

// Where a row of an import stands: the file (its position on the command line) and line.
struct RowOrigin {
    int file = -1;
    int line = 0;
};

// A rule a row breaks: the column (-1: the row as a whole) and the rule's words.
struct RowProblem {
    int column = -1;
    QString rule;
};

// A rule broken across rows, found once a kind's rows are all read.
struct LateProblem {
    RowOrigin origin;
    int column = -1;
    QString value;
    QString rule;
};

// One kind of thing a plant keeps, with its file (companies.csv, grades.csv, ...): its
// columns, how its records are read from the database as canonical texts, how an imported
// row becomes a record, and how records are written. PlantImport and PlantExport drive it;
// a kind that refers to another holds it and finds records by their keys.
//
// A record is named by its key, the texts of its key columns, letter case ignored (as the
// database compares texts); never by a database id. The kinds are loaded and imported in
// the order of PlantKinds, so the kinds a kind refers to are complete before it.
class PlantKind {
public:
    PlantKind(QString name, QVector<PlantColumn> columns);
    virtual ~PlantKind();
    PlantKind(const PlantKind&) = delete;
    PlantKind& operator=(const PlantKind&) = delete;

    const QString& Name() const { return m_name; }
    QString FileName() const { return m_name + QStringLiteral(".csv"); }
    const QVector<PlantColumn>& Columns() const { return m_columns; }
    QStringList ColumnNames() const;
    int ColumnOf(const QString& name) const;  // letter case ignored; -1 when there is none

    // Reads the kind's records from the database (after the kinds it refers to).
    void Load(QSqlDatabase db);
    // The stored records sorted by key, as an export writes them.
    QVector<QStringList> SortedRows() const;

    // --- Keys -------------------------------------------------------------------------
    // The key of a record's values (letter case ignored) and how a message names it
    // ("the company "RBH"").
    QString KeyOf(const QStringList& values) const;
    static QString KeyOfTexts(const QStringList& keyTexts);
    QString Describe(const QStringList& values) const;
    QString DescribeKey(const QStringList& keyTexts) const;

    // A record the database or this import holds under a key.
    struct Entry {
        int id = 0;              // its key in the database (given now to a record being imported)
        int stored = -1;         // its position among the stored records; -1: a new record
        RowOrigin named;         // where this import names it (line 0: it does not)
        bool ambiguous = false;  // the database holds several records of this key
    };
    const Entry* Find(const QString& key) const;
    Entry* FindForImport(const QString& key);
    // Records a new record of the import under its key, with its new id.
    void AddImported(const QString& key, int id, const RowOrigin& origin);
    const PlantRecord& StoredRecord(int position) const { return m_stored.at(position); }
    // The key texts of a stored record by its database id; empty when there is none (a
    // reference to a record that is not there).
    QStringList KeyTextsOf(int id) const;

    // The key texts a reference writes: the stored record's own (its letter case), or, for a
    // record new in this import, the texts as the referring row gave them.
    QStringList ReferenceTexts(const QString& key, const QStringList& given) const;
    // The same, for a reference read from a file: throws PlantCells::Refused when neither
    // the database nor this import holds the record, or the database holds several of the key.
    QStringList Resolve(const QStringList& keyTexts) const;
    // The id of a record named by a reference (0 when it is not known).
    int IdOf(const QStringList& keyTexts) const;

    // --- Import ---------------------------------------------------------------------------
    // The canonical text of a field of the column; throws PlantCells::Refused. decimalComma:
    // the file separates its fields by semicolons, so "92,41" is a weight.
    virtual QString ReadCell(int column, const QString& text, bool decimalComma) const = 0;
    // A stored record without a key of its own that a new row stands for, or null.
    virtual const PlantRecord* Adopt(const QStringList& values, const QBitArray& present);
    // Completes a record as it will be (references resolved, lists put in order) and checks
    // the rules between its values.
    virtual void Complete(QStringList& values, const PlantRecord* stored, const RowOrigin& origin,
                          QVector<RowProblem>& problems);
    // The id a new record gets.
    virtual int NewId(const QStringList& values);
    // Writes a record: a stored one that changes, or a new one (stored null) with its id.
    // Called only while the import is free of problems.
    virtual void Write(QSqlDatabase db, const QStringList& values, const PlantRecord* stored,
                       int id) = 0;
    // After the last row of the kind: the rules across its rows (problems returned) and the
    // writes still pending (when `write`).
    virtual QVector<LateProblem> Finish(QSqlDatabase db, bool write);
    // The tables the kind writes (locked during an import; their identity moved past the
    // ids given).
    virtual QStringList Tables() const = 0;

protected:
    // The kind's records in the database, their values canonical.
    virtual QVector<PlantRecord> LoadRecords(QSqlDatabase db) = 0;
    // "company" for the messages: "the company "RBH"".
    virtual QString Noun() const = 0;
    int NextId() { return m_nextId++; }
    const QVector<PlantRecord>& Stored() const { return m_stored; }

private:
    QString m_name;
    QVector<PlantColumn> m_columns;
    QVector<int> m_keyColumns;
    QVector<PlantRecord> m_stored;
    QHash<QString, Entry> m_keys;
    QHash<int, int> m_storedById;
    int m_nextId = 1;
};
