#include "WalCheckpoint.h"

#include <sqlite3.h>
#include <QSqlDriver>
#include <QVariant>

#include <condition_variable>
#include <mutex>
#include <set>
#include <string>
#include <thread>

namespace {

// SQLite's own threshold for its automatic checkpoint.
constexpr int kCheckpointPages = 1000;

// The one worker: the files whose log is due for a checkpoint, each once however often
// it was asked for, run one after the other.
class Checkpointer {
public:
    static Checkpointer& Instance() {
        static Checkpointer checkpointer;
        return checkpointer;
    }

    void Request(const std::string& path) {
        {
            std::lock_guard lock(m_mutex);
            if (m_stopping) {
                return;
            }
            m_due.insert(path);
            if (!m_thread.joinable()) {
                m_thread = std::thread([this] { Run(); });
            }
        }
        m_wake.notify_all();
    }

    void WaitUntilIdle() {
        std::unique_lock lock(m_mutex);
        m_idle.wait(lock, [this] { return m_due.empty() && !m_running; });
    }

    // At the end of the program the checkpoint under way is finished and the rest left:
    // the next commit or opening of the file takes them up.
    ~Checkpointer() {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
            m_due.clear();
        }
        m_wake.notify_all();
        if (m_thread.joinable()) {
            m_thread.join();
        }
    }

    Checkpointer(const Checkpointer&) = delete;
    Checkpointer& operator=(const Checkpointer&) = delete;

private:
    Checkpointer() = default;

    void Run() {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [this] { return m_stopping || !m_due.empty(); });
            if (m_due.empty()) {
                return;  // stopping
            }
            const std::string path = *m_due.begin();
            m_due.erase(m_due.begin());
            m_running = true;
            lock.unlock();
            Checkpoint(path);
            lock.lock();
            m_running = false;
            m_idle.notify_all();
        }
    }

    static void Checkpoint(const std::string& path) {
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
            // A first read opens the log; before it the connection has none to checkpoint.
            sqlite3_exec(db, "PRAGMA schema_version", nullptr, nullptr, nullptr);
            sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
        }
        sqlite3_close(db);  // also after a failed open
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::set<std::string> m_due;
    bool m_running = false;
    bool m_stopping = false;
    std::thread m_thread;
};

int AfterCommit(void*, sqlite3* db, const char* schema, int logPages) {
    if (logPages >= kCheckpointPages) {
        const char* path = sqlite3_db_filename(db, schema);
        if (path && *path) {
            Checkpointer::Instance().Request(path);
        }
    }
    return SQLITE_OK;
}

}  // namespace

namespace WalCheckpoint {

void HandOver(QSqlDatabase db) {
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0) {
        return;
    }
    sqlite3* connection = *static_cast<sqlite3* const*>(handle.data());
    if (connection) {
        sqlite3_wal_hook(connection, &AfterCommit, nullptr);
    }
}

void WaitUntilIdle() {
    Checkpointer::Instance().WaitUntilIdle();
}

}  // namespace WalCheckpoint
