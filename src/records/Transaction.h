#pragma once

#include <QSqlDatabase>

// One database transaction: begun on construction, rolled back on destruction unless
// Commit was called. Throws RecordError when it cannot begin or commit.
class Transaction {
public:
    explicit Transaction(QSqlDatabase db);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    void Commit();

private:
    QSqlDatabase m_db;
    bool m_open = false;
};
