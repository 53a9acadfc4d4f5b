#pragma once

#include <QSqlDatabase>

// Checkpoints of an embedded file's write-ahead log, run beside the commits rather than in
// them. SQLite's own automatic checkpoint runs inside the commit that takes the log past
// 1,000 pages: after a print of many cases that commit would copy the whole log back into
// the file and sync it before the print could go on (about a third of the time of creating
// 999,999 cases). A connection of the record library hands that checkpoint to one worker
// thread instead, which runs it on a connection of its own in SQLite's PASSIVE mode (it
// never waits for, nor blocks, a reader or a writer; a later one finishes what a busy one
// left). Durability is untouched: a commit is durable once the log is synced, which SQLite
// still does inside the commit (synchronous FULL).
namespace WalCheckpoint {

// Replaces the automatic checkpoint of an open SQLite connection by the hand-over.
void HandOver(QSqlDatabase db);

// Waits until every checkpoint handed over so far has run.
void WaitUntilIdle();

}  // namespace WalCheckpoint
