#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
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

// How far one label query may go. A job prints one label per row, and the largest job
// there is prints the labels of one grade's case range: case numbers run from 1 to 999,999.
// Reading the rows, the database may take `timeoutMs` in all (the time spent on each row
// between two reads does not count); PostgreSQL stops the statement itself at that time.
struct QueryLimits {
    qsizetype maxRows = 999999;
    int timeoutMs = 60000;
};

// The limits of this run: QUILLON_QUERY_TIMEOUT, when set, is the time-out in seconds (1 to
// 86,400), for a plant whose database is slow and for tests.
QueryLimits QueryLimitsFromEnvironment();

// One read-only connection to a label data source for the life of the object.
class LabelData {
public:
    // Opens the data source; throws QuillonError (BadDataSource) when it cannot.
    explicit LabelData(const DataSourceLocation& location);
    ~LabelData();
    LabelData(const LabelData&) = delete;
    LabelData& operator=(const LabelData&) = delete;

    // Runs one select statement and hands its column names, then each of its rows in turn,
    // to the callbacks. Anything but a single select (a second statement, a comment, a
    // write) is refused; a query that runs past the time-out is stopped; one with more rows
    // than the limit fails at the first row too many: each throws QuillonError (BadQuery).
    void Run(const QString& query, const QueryLimits& limits,
             const std::function<void(const QStringList& columns)>& onColumns,
             const std::function<void(const QVariantList& row)>& onRow);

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
