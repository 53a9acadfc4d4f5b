#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <utility>

// Where the rows of a label job come from.
struct DataSourceLocation {
    enum class Kind { SqliteFile, PostgresService };
    Kind kind = Kind::SqliteFile;
    QString target;  // the file's absolute path, or the service name
};

// The data source named by -d[...]: an absolute path is an embedded database file; a
// plain name (no "/") is the file of that name in the program's data folder when one
// is there, otherwise a PostgreSQL service name, whose host, database and user come
// from pg_service.conf and whose password comes from PostgreSQL's own password file.
// Throws QuillonError (BadDataSource) for a missing absolute file, a relative path with
// a folder in it, or a name that cannot be a service name.
DataSourceLocation ResolveDataSource(const QString& name);

// The rows of one query: column names in select order, then the values row by row.
struct LabelRows {
    QStringList columns;
    QList<QVariantList> rows;
};

// One read-only connection to a label data source for the life of the object.
class LabelData {
public:
    // Opens the data source; throws QuillonError (BadDataSource) when it cannot.
    explicit LabelData(const DataSourceLocation& location);
    ~LabelData();
    LabelData(const LabelData&) = delete;
    LabelData& operator=(const LabelData&) = delete;

    // Runs one select statement and reads all of its rows. Anything but a single select
    // (a second statement, a comment, a write) is refused: throws QuillonError (BadQuery).
    LabelRows Run(const QString& query);

private:
    // Closes and forgets the named connection, also when the constructor throws.
    class Connection {
    public:
        explicit Connection(QString name) : m_name(std::move(name)) {}
        ~Connection();
        Connection(const Connection&) = delete;
        Connection& operator=(const Connection&) = delete;
        const QString& name() const { return m_name; }

    private:
        QString m_name;
    };

    Connection m_connection;
    DataSourceLocation::Kind m_kind;
};
