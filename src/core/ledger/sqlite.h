#pragma once

// A thin owner of one SQLite connection and its prepared statements. Each
// object is used by one thread at a time: the ledger gives its writer
// thread a connection of its own and opens a short-lived one per query.

#include <QString>

#include <cstdint>

struct sqlite3;
struct sqlite3_stmt;

namespace corvina {

class SqliteStatement;

class SqliteConnection final {
public:
    SqliteConnection() = default;
    ~SqliteConnection();
    SqliteConnection(const SqliteConnection&) = delete;
    SqliteConnection& operator=(const SqliteConnection&) = delete;

    // Opens the file; create makes it when missing. False (and the
    // connection closed) when it cannot be opened.
    bool open(const QString& path, bool create);
    void close();
    bool isOpen() const { return m_db != nullptr; }

    // Runs statements without results; false on the first error.
    bool exec(const char* sql);
    // The first column of the first row of a one-value query, or an empty text.
    QString scalarText(const char* sql);
    qint64 scalarInt(const char* sql, qint64 fallback = -1);
    // SQLite's message for the last error.
    QString errorText() const;

    sqlite3* handle() const { return m_db; }

private:
    sqlite3* m_db = nullptr;
    QString m_openError; // why the last open failed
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
    // Runs it to the end; false on an error.
    bool run();
    void reset();

    QString text(int column) const;
    bool isNull(int column) const;
    qint64 integer(int column) const;

private:
    sqlite3_stmt* m_stmt = nullptr;
    bool m_failed = false;
};

} // namespace corvina
