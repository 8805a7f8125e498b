/*
 * Wraps a SQLite connection and its prepared statements, turning result codes into booleans and
 * keeping the error's text and code. A statement is prepared in its constructor on an open
 * connection, bound, then stepped by hand with next() or to the end with run(), which also resets
 * it. If preparation fails, the statement keeps the error and stays empty: bind() does nothing,
 * next() and run() return false. So callers may chain the calls and test only the last one.
 */
#include "ledger/sqlite.h"

#include <sqlite3.h>

namespace corvina {

SqliteConnection::~SqliteConnection()
{
    close();
}

bool SqliteConnection::open(const QString& path, bool create)
{
    return open(path, create ? SqliteAccess::Create : SqliteAccess::ReadWrite);
}

bool SqliteConnection::open(const QString& path, SqliteAccess access)
{
    close();
    const QByteArray name = path.toUtf8();
    const int mode = access == SqliteAccess::ReadOnly    ? SQLITE_OPEN_READONLY
                     : access == SqliteAccess::ReadWrite ? SQLITE_OPEN_READWRITE
                                                         : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    // With NOMUTEX SQLite does not lock the connection itself, so it must not be used by two
    // threads at once.
    const int rc = sqlite3_open_v2(name.constData(), &m_db, mode | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        // SQLite usually hands out a handle even when opening fails, and the message lives in it,
        // so it is copied before close(). Without a handle there was no memory for one.
        m_openError = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QStringLiteral("out of memory");
        // The low byte is the primary code: 526 (SQLITE_CANTOPEN_ISDIR) becomes 14
        // (SQLITE_CANTOPEN).
        m_openErrorCode = rc & 0xff;
        close();
        return false;
    }
    m_openErrorCode = 0;
    sqlite3_extended_result_codes(m_db, 0);
    // A statement meeting another connection's lock (a concurrent run's
    // batch, a checkpoint, another program) waits instead of failing.
    sqlite3_busy_handler(m_db, &SqliteConnection::busyHandler, this);
    return true;
}

bool SqliteConnection::isReadOnly() const
{
    return m_db && sqlite3_db_readonly(m_db, "main") == 1;
}

void SqliteConnection::setLockWait(std::chrono::milliseconds limit, std::function<void()> onWait)
{
    m_lockWait = limit;
    m_onWait = std::move(onWait);
}

// SQLite calls this while a lock is held elsewhere: 1 makes it try again, 0 makes the statement
// fail with SQLITE_BUSY. attempt starts at 0 for each new wait, which is when the clock and the
// told flag are set anew.
int SqliteConnection::busyHandler(void* self, int attempt)
{
    auto* connection = static_cast<SqliteConnection*>(self);
    const auto now = std::chrono::steady_clock::now();
    if (attempt == 0) {
        connection->m_waitStart = now;
        connection->m_waitTold = false;
    }
    const auto waited = now - connection->m_waitStart;
    if (waited >= connection->m_lockWait)
        return 0;
    if (!connection->m_waitTold && waited >= std::chrono::seconds(1) && connection->m_onWait) {
        connection->m_waitTold = true;
        connection->m_onWait();
    }
    // Ten short sleeps, about 50 ms together, catch brief locks quickly; after that it polls every
    // 50 ms.
    sqlite3_sleep(attempt < 10 ? 5 : 50);
    return 1;
}

void SqliteConnection::close()
{
    // The v2 form accepts statements that are not finalized yet; SQLite frees the connection once
    // the last of them is gone.
    if (m_db)
        sqlite3_close_v2(m_db);
    m_db = nullptr;
}

bool SqliteConnection::exec(const char* sql)
{
    return m_db && sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

QString SqliteConnection::scalarText(const char* sql)
{
    if (!m_db)
        return {};
    SqliteStatement statement(*this, sql);
    return statement.next() ? statement.text(0) : QString();
}

qint64 SqliteConnection::scalarInt(const char* sql, qint64 fallback)
{
    if (!m_db)
        return fallback;
    SqliteStatement statement(*this, sql);
    // The fallback covers a failed query and one without rows; a NULL in the row reads as 0.
    return statement.next() ? statement.integer(0) : fallback;
}

QString SqliteConnection::errorText() const
{
    if (!m_db)
        return m_openError.isEmpty() ? QStringLiteral("not open") : m_openError;
    return QString::fromUtf8(sqlite3_errmsg(m_db));
}

int SqliteConnection::errorCode() const
{
    if (!m_db)
        return m_openErrorCode;
    return sqlite3_errcode(m_db) & 0xff;
}

SqliteStatement::SqliteStatement(SqliteConnection& connection, const char* sql)
{
    if (!connection.handle()) {
        m_error = connection.errorText();
        m_errorCode = connection.errorCode();
    } else if (sqlite3_prepare_v2(connection.handle(), sql, -1, &m_stmt, nullptr) != SQLITE_OK) {
        keepError(connection.handle());
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
    }
}

void SqliteStatement::keepError(sqlite3* db)
{
    m_error = QString::fromUtf8(sqlite3_errmsg(db));
    m_errorCode = sqlite3_errcode(db) & 0xff;
}

SqliteStatement::~SqliteStatement()
{
    sqlite3_finalize(m_stmt);
}

SqliteStatement& SqliteStatement::bind(int index, const QString& text)
{
    if (m_stmt) {
        const QByteArray bytes = text.toUtf8();
        // SQLITE_TRANSIENT makes SQLite copy the text, which it must because bytes ends with this
        // block.
        sqlite3_bind_text(m_stmt, index, bytes.constData(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
    }
    return *this;
}

SqliteStatement& SqliteStatement::bind(int index, qint64 value)
{
    if (m_stmt)
        sqlite3_bind_int64(m_stmt, index, value);
    return *this;
}

bool SqliteStatement::next()
{
    // After an error no further step is taken until reset(), since stepping again could start the
    // statement over. After a normal end m_failed stays false, so callers must stop at the first
    // false.
    if (!m_stmt || m_failed)
        return false;
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    m_failed = rc != SQLITE_DONE;
    if (m_failed)
        keepError(sqlite3_db_handle(m_stmt));
    return false;
}

bool SqliteStatement::run()
{
    while (next()) {
    }
    // Taken before reset(), which clears m_failed.
    const bool ok = m_stmt && !m_failed;
    reset();
    return ok;
}

void SqliteStatement::reset()
{
    if (m_stmt) {
        sqlite3_reset(m_stmt);
        // Cleared parameters count as NULL, so the next use has to bind every one again.
        sqlite3_clear_bindings(m_stmt);
    }
    m_failed = false;
}

QString SqliteStatement::text(int column) const
{
    // The text is fetched before its byte count, because fetching may convert the value and change
    // its length. A NULL column gives a null QString.
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
    return bytes ? QString::fromUtf8(bytes, sqlite3_column_bytes(m_stmt, column)) : QString();
}

bool SqliteStatement::isNull(int column) const
{
    return sqlite3_column_type(m_stmt, column) == SQLITE_NULL;
}

qint64 SqliteStatement::integer(int column) const
{
    return sqlite3_column_int64(m_stmt, column);
}

} // namespace corvina
