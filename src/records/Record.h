#pragma once

#include "Schema.h"

#include <QBitArray>
#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QMutex>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

// Where a record class reads its rows and where it writes them: a table, or a view for
// reading with the table that holds its stored columns for writing (empty: read-only).
class RecordSource {
public:
    // A class over one table: reads and writes it.
    static const RecordSource& Table(const QString& table);
    // A class over a view; writeTable names the table of its stored columns, or is empty.
    static const RecordSource& View(const QString& view, const QString& writeTable = QString());

    QString readFrom;
    QString writeTo;
    QString key;        // the key column (of the write table, or the view's first column)
    int keyIndex = -1;  // the key's field position (-1: the class reads no key)
    QVector<ColumnDef> fields;
    QVector<bool> stored;             // per field: a column of writeTo
    QVector<QVariant> initialValues;  // per field: what a new row holds (the column default)
    QHash<QString, int> indexByName;  // lower-case column name -> field position

    int IndexOf(const QString& column) const;  // -1 when the class has no such column

    // The class's statements, built once with the source (each binds its values to "?"):
    QString select;       // every field, FROM readFrom; criteria are appended
    QString selectByKey;  // the same for the row whose key is bound
    QString deleteByKey;  // DELETE FROM writeTo for the row whose key is bound
    // INSERT of every stored column but the key, in field order, then the key when it is
    // given (explicitKey); on PostgreSQL it returns the new row's key.
    const QString& Insert(SqlEngine engine, bool explicitKey) const;
    // PostgreSQL: moves the key's identity past the highest key, after an explicit one.
    QString keepIdentityAhead;
    // UPDATE of the fields marked in `columns` (stored ones, in field order), then the key.
    // Each set of columns is built the first time it is saved and kept.
    QString Update(const QBitArray& columns) const;

    // Fills the statements from the fields; called once, when the source is built.
    void BuildStatements();

private:
    QString m_insert[2][2];  // [PostgreSQL][explicit key]
    mutable QMutex m_updatesMutex;
    mutable QHash<QBitArray, QString> m_updates;
};

// Base of every record class: the rows of the last load and a current row.
//
// LoadWhere(criteria, arg1, arg2, arg3): the criteria is a search condition on the
// class's table or view, optionally followed by ORDER BY (or only an ORDER BY). arg1 is
// the most rows to load (0: all), arg2 the rows to skip first (0: none), arg3 must be 0
// (kept for callers that pass it; any other value is refused).
//
// Reading a field while no row is current gives the type's empty value (0, 0.0, empty
// text, null date). Writing a field while no row is current throws RecordError.
// IsChanged tells whether a field was changed since the last load, Save, AddNew or
// AcceptChanges; AcceptChanges clears that flag but does not forget unsaved changes:
// Save still writes every column changed since the last load or save. Save refuses
// (RecordError, nothing written) a change it cannot write: a column that a view shows from
// another table than the one the class writes, or the key of a stored row.
class Record {
public:
    virtual ~Record();
    Record(const Record&) = delete;
    Record& operator=(const Record&) = delete;

    // Opens the process-wide connection (Database::Connect); records created later use it.
    void Connect(const QString& server, const QString& database, const QString& userName,
                 const QString& password);
    bool IsConnected() const;

    bool LoadWhere(const QString& criteria, int arg1 = 0, int arg2 = 0, int arg3 = 0);
    bool EndOfSet() const;
    // Kept for callers that announce their reads; the current row is always readable.
    void ReadCurrent(bool forChange = true);
    void MoveFirst();
    void MoveNext();
    int RecordCount() const;

    QVariant Value(const QString& column) const;
    // Sets a field by column name from text (numbers in plain decimal, dates yyyy-MM-dd
    // or yyyy/MM/dd). A text that is no number for a number field is kept for Validate,
    // which then reports it; the field reads 0 meanwhile.
    void SetValue(const QString& column, const QString& text);
    bool IsChanged() const;
    void AcceptChanges();

    void AddNew();
    void Save();
    void Delete();
    void Clear();
    bool Validate(const QString& separator = QStringLiteral("\n"));
    QString ValidationMessage() const;

    // Works on another open connection than the process-wide one (Database::OpenConnection).
    void UseConnection(const QString& connectionName);
    QString ConnectionName() const { return m_connection; }

protected:
    explicit Record(const RecordSource& source);

    int IntField(const char* column) const;
    double DoubleField(const char* column) const;
    QString TextField(const char* column) const;
    QDate DateField(const char* column) const;
    QDateTime DateTimeField(const char* column) const;
    void SetField(const char* column, const QVariant& value);
    void SetFieldAt(int index, const QVariant& value);

    // Whether Save would write the column: changed since the last load or save, or any
    // stored column of a new row.
    bool IsFieldChanged(const char* column) const;

    QSqlDatabase Db() const;
    SqlEngine Engine() const;
    const RecordSource& Source() const { return *m_source; }
    bool HasCurrent() const;

    // Hooks of the record classes.
    virtual QString ResolveColumn(const QString& column) const { return column; }
    // Stores a text given to SetValue in a class-specific way; false: the default handling.
    virtual bool StoreText(int index, const QString& text);
    // Adds the class's own problems to the list (Validate).
    virtual void CheckFields(QStringList& problems) const;

    // Runs a statement on the record's connection; throws RecordError on failure.
    QSqlQuery Run(const QString& sql, const QVariantList& values = {}) const;
    // The first column of the first row of a query (invalid when there is no row).
    QVariant RunScalar(const QString& sql, const QVariantList& values = {}) const;

private:
    struct Row {
        QVector<QVariant> values;
        QVector<bool> dirty;
        bool isNew = false;
    };

    int RequireIndex(const QString& column) const;
    QVariant FieldAt(int index) const;
    Row& CurrentRow();
    QVariant Converted(int index, const QVariant& raw) const;
    QVariant ForDatabase(int index, const QVariant& value) const;
    void RefreshCurrent(int key);
    void RefuseUnwritableChanges(const Row& row) const;
    QString StoredColumnsText() const;
    void Insert(Row& row);
    void Update(Row& row);

    const RecordSource* m_source;
    QString m_connection;
    QVector<Row> m_rows;
    int m_current = -1;
    bool m_changed = false;
    QHash<int, QString> m_badNumbers;  // field position -> the text that was no number
    QString m_validationMessage;
};

// Field accessors named after the columns: getter Name(), setter SetName(value).
#define RECORD_INT(Name)        \
    int Name() const {          \
        return IntField(#Name); \
    }                           \
    void Set##Name(int value) { \
        SetField(#Name, value); \
    }
#define RECORD_DOUBLE(Name)        \
    double Name() const {          \
        return DoubleField(#Name); \
    }                              \
    void Set##Name(double value) { \
        SetField(#Name, value);    \
    }
#define RECORD_TEXT(Name)                  \
    QString Name() const {                 \
        return TextField(#Name);           \
    }                                      \
    void Set##Name(const QString& value) { \
        SetField(#Name, value);            \
    }
#define RECORD_DATE(Name)                \
    QDate Name() const {                 \
        return DateField(#Name);         \
    }                                    \
    void Set##Name(const QDate& value) { \
        SetField(#Name, value);          \
    }
#define RECORD_DATETIME(Name)                \
    QDateTime Name() const {                 \
        return DateTimeField(#Name);         \
    }                                        \
    void Set##Name(const QDateTime& value) { \
        SetField(#Name, value);              \
    }
