#pragma once

// A thin owner of one SQLite connection and its prepared statements. Each
// object is used by one thread at a time: the ledger gives its writer
// thread a connection of its own and opens a short-lived one per query.

#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>

struct sqlite3;
struct sqlite3_stmt;

namespace corvina {

class SqliteStatement;

// How a connection opens its file. ReadWrite falls back to reading only
// when the file cannot be written (SQLite's own rule); isReadOnly() tells.
enum class SqliteAccess { ReadOnly, ReadWrite, Create };

// How long a connection waits for another connection's lock before a
// statement fails with SQLITE_BUSY: long enough for a concurrent run's
// transaction or checkpoint, short enough that a program holding the file
// for good does not hold a run for ever.
inline constexpr std::chrono::seconds kSqliteLockWait{60};

class SqliteConnection final {
public:
    SqliteConnection() = default;
    ~SqliteConnection();
    SqliteConnection(const SqliteConnection&) = delete;
    SqliteConnection& operator=(const SqliteConnection&) = delete;

    // Opens the file; create makes it when missing. False (and the
    // connection closed) when it cannot be opened.
    bool open(const QString& path, bool create);
    bool open(const QString& path, SqliteAccess access);
    void close();
    bool isOpen() const { return m_db != nullptr; }
    // The file was opened (or fell back to being opened) for reading only.
    bool isReadOnly() const;

    // A statement meeting another connection's lock retries for up to
    // limit; onWait (if any) is called once per wait that has lasted a
    // second, on the thread running the statement. Set after open.
    void setLockWait(std::chrono::milliseconds limit, std::function<void()> onWait = {});

    // Runs statements without results; false on the first error.
    bool exec(const char* sql);
    // The first column of the first row of a one-value query, or an empty text.
    QString scalarText(const char* sql);
    qint64 scalarInt(const char* sql, qint64 fallback = -1);
    // SQLite's message for the last error.
    QString errorText() const;
    // SQLite's primary result code of the last error (SQLITE_BUSY, SQLITE_FULL, ...).
    int errorCode() const;

    sqlite3* handle() const { return m_db; }

private:
    static int busyHandler(void* self, int attempt);

    sqlite3* m_db = nullptr;
    QString m_openError; // why the last open failed
    int m_openErrorCode = 0;
    std::chrono::milliseconds m_lockWait = kSqliteLockWait;
    std::function<void()> m_onWait;
    std::chrono::steady_clock::time_point m_waitStart;
    bool m_waitTold = false;
};

// One prepared statement; reset and rebound for every use.
class SqliteStatement final {
public:
    SqliteStatement(SqliteConnection& connection, const char* sql);
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    bool isValid() const { return m_stmt != nullptr; }
    // Parameters count from 1.
    SqliteStatement& bind(int index, const QString& text);
    SqliteStatement& bind(int index, qint64 value);
    // One step: true while a row is there.
    bool next();
    // Why the last step or the preparation failed (empty when none did),
    // kept after reset.
    QString errorText() const { return m_error; }
    int errorCode() const { return m_errorCode; }
    // Runs it to the end; false on an error.
    bool run();
    void reset();

    QString text(int column) const;
    bool isNull(int column) const;
    qint64 integer(int column) const;

private:
    void keepError(sqlite3* db);

    sqlite3_stmt* m_stmt = nullptr;
    bool m_failed = false;
    QString m_error;
    int m_errorCode = 0;
};

} // namespace corvina
