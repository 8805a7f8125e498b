#pragma once

// A browser's SQLite store read from a copy: the database and its log
// (-wal, -journal) are copied into a temporary folder of ours, and only the
// copy is opened. The browser's own files are never opened for writing, and
// a store the browser holds open is read as it is at the moment of copying
// (a running Firefox keeps its fresh cookies in the -wal file only).

#include <QString>
#include <QTemporaryDir>

#include <memory>

struct sqlite3;

namespace corvina {

class StoreCopy final {
public:
    // Copies path (and path-wal, path-journal when present) and opens the
    // copy. ok() says whether it worked; error() why not (Chinese).
    explicit StoreCopy(const QString& path);
    ~StoreCopy();

    bool ok() const { return m_db != nullptr; }
    QString error() const { return m_error; }
    sqlite3* db() const { return m_db; }

    StoreCopy(const StoreCopy&) = delete;
    StoreCopy& operator=(const StoreCopy&) = delete;

private:
    QTemporaryDir m_dir;
    sqlite3* m_db = nullptr;
    QString m_error;
};

} // namespace corvina
