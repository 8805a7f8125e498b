#include "ledger/ledger.h"

#include "ledger/sqlite.h"
#include "ledger/walcheck.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <system_error>

namespace corvina {

namespace {

// Version of the schema below (PRAGMA user_version). A table added later
// (watched, seen) or a column added to one (kAddedColumns) is created when
// missing and ignored by a program that does not know it, so it leaves the
// version as it is.
constexpr qint64 kSchemaVersion = 1;

constexpr char kSchema[] = R"sql(
CREATE TABLE IF NOT EXISTS albums(
    id INTEGER PRIMARY KEY,
    site INTEGER NOT NULL,
    owner TEXT NOT NULL,
    album TEXT NOT NULL,
    title TEXT NOT NULL,
    listed INTEGER NOT NULL,
    updated INTEGER NOT NULL,
    UNIQUE(site, owner, album));
CREATE TABLE IF NOT EXISTS pictures(
    album INTEGER NOT NULL REFERENCES albums(id),
    address TEXT NOT NULL,
    root TEXT NOT NULL,
    file TEXT NOT NULL,
    size INTEGER NOT NULL,
    state INTEGER NOT NULL,
    reason TEXT NOT NULL,
    updated INTEGER NOT NULL,
    PRIMARY KEY(album, address)) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS watched(
    address TEXT PRIMARY KEY,
    site INTEGER NOT NULL,
    save TEXT NOT NULL,
    added INTEGER NOT NULL,
    checked INTEGER NOT NULL DEFAULT 0,
    result TEXT NOT NULL DEFAULT '',
    new_albums INTEGER NOT NULL DEFAULT -1,
    new_pictures INTEGER NOT NULL DEFAULT -1);
CREATE TABLE IF NOT EXISTS seen(
    site INTEGER NOT NULL,
    owner TEXT NOT NULL,
    album TEXT NOT NULL,
    title TEXT NOT NULL,
    listed INTEGER NOT NULL,
    seen INTEGER NOT NULL,
    unreadable TEXT NOT NULL DEFAULT '',
    unreadable_listed INTEGER NOT NULL DEFAULT -1,
    PRIMARY KEY(site, owner, album)) WITHOUT ROWID;
PRAGMA user_version = 1;
)sql";

// Columns added to a table of an earlier ledger: table, column, definition.
struct AddedColumn {
    const char* table;
    const char* column;
    const char* definition;
};
constexpr AddedColumn kAddedColumns[] = {
    {"watched", "unreadable", "INTEGER NOT NULL DEFAULT -1"},
    {"watched", "unreadable_why", "TEXT NOT NULL DEFAULT ''"},
    {"pictures", "hash", "TEXT NOT NULL DEFAULT ''"},
    {"pictures", "copy_of", "TEXT NOT NULL DEFAULT ''"},
    // A saved picture whose file a look at its bytes (status --verify)
    // found changed by the user: 1; back to 0 when a later look finds its
    // bytes again or the picture is saved anew.
    {"pictures", "changed", "INTEGER NOT NULL DEFAULT 0"},
};

// The record of every watch run and check (watchruns.h), a step of its own:
// an earlier program neither reads nor writes it, so the version stays.
constexpr char kWatchRunsTable[] = R"sql(
CREATE TABLE IF NOT EXISTS watch_runs(
    id INTEGER PRIMARY KEY,
    started INTEGER NOT NULL,
    ended INTEGER NOT NULL DEFAULT 0,
    fetch INTEGER NOT NULL,
    pid INTEGER NOT NULL,
    ending TEXT NOT NULL DEFAULT 'running',
    status INTEGER NOT NULL DEFAULT -1,
    members INTEGER NOT NULL DEFAULT 0,
    members_read INTEGER NOT NULL DEFAULT 0,
    new_albums INTEGER NOT NULL DEFAULT 0,
    new_pictures INTEGER NOT NULL DEFAULT 0,
    fetched INTEGER NOT NULL DEFAULT 0,
    failed_busy INTEGER NOT NULL DEFAULT 0,
    failed_not_found INTEGER NOT NULL DEFAULT 0,
    failed_login INTEGER NOT NULL DEFAULT 0,
    failed_disk INTEGER NOT NULL DEFAULT 0,
    failed_network INTEGER NOT NULL DEFAULT 0,
    failed_other INTEGER NOT NULL DEFAULT 0,
    details TEXT NOT NULL DEFAULT '');
)sql";

// How many pictures of each album are in each state, kept by triggers on
// the pictures table, so that counting an owner's albums (watch check, for
// every member) reads a row per album and state instead of every picture's
// row. The triggers live in the file: an earlier program that does not know
// the table keeps it right all the same. Made in one step with the counts
// of the rows already there (AddAlbumCounts); the partial index finds an
// album's first failure without walking its pictures.
constexpr char kAlbumCounts[] = R"sql(
CREATE TABLE album_counts(
    album INTEGER NOT NULL,
    state INTEGER NOT NULL,
    pictures INTEGER NOT NULL,
    PRIMARY KEY(album, state)) WITHOUT ROWID;
INSERT INTO album_counts(album, state, pictures) SELECT album, state, COUNT(*) FROM pictures GROUP BY album, state;
CREATE TRIGGER album_counts_insert AFTER INSERT ON pictures BEGIN
    INSERT INTO album_counts(album, state, pictures) VALUES(new.album, new.state, 1)
        ON CONFLICT(album, state) DO UPDATE SET pictures = pictures + 1;
END;
CREATE TRIGGER album_counts_delete AFTER DELETE ON pictures BEGIN
    UPDATE album_counts SET pictures = pictures - 1 WHERE album = old.album AND state = old.state;
END;
CREATE TRIGGER album_counts_update AFTER UPDATE OF album, state ON pictures
    WHEN old.album <> new.album OR old.state <> new.state BEGIN
    UPDATE album_counts SET pictures = pictures - 1 WHERE album = old.album AND state = old.state;
    INSERT INTO album_counts(album, state, pictures) VALUES(new.album, new.state, 1)
        ON CONFLICT(album, state) DO UPDATE SET pictures = pictures + 1;
END;
CREATE INDEX pictures_failed ON pictures(album) WHERE state = 2;
)sql";

bool HasAlbumCounts(SqliteConnection& db)
{
    return db.scalarInt("SELECT COUNT(*) FROM sqlite_schema WHERE type = 'table' AND name = 'album_counts'") > 0;
}

// Gives a ledger without the album counts its table, triggers and index, all
// in one transaction (a failure leaves the file as it was).
bool AddAlbumCounts(SqliteConnection& db)
{
    if (HasAlbumCounts(db))
        return true;
    if (!db.exec("BEGIN IMMEDIATE"))
        return false;
    if (HasAlbumCounts(db)) // another program made them meanwhile
        return db.exec("COMMIT");
    if (db.exec(kAlbumCounts) && db.exec("COMMIT"))
        return true;
    db.exec("ROLLBACK");
    return false;
}

// Made once the columns it names are there; an earlier program ignores it.
constexpr char kPrintIndex[] = "CREATE INDEX IF NOT EXISTS pictures_print ON pictures(size, hash) WHERE hash <> ''";

// Gives an earlier ledger the columns it lacks, in place.
bool AddMissingColumns(SqliteConnection& db)
{
    for (const AddedColumn& c : kAddedColumns) {
        const QByteArray has =
            QByteArray("SELECT COUNT(*) FROM pragma_table_info('") + c.table + "') WHERE name = '" + c.column + "'";
        if (db.scalarInt(has.constData()) > 0)
            continue;
        const QByteArray add = QByteArray("ALTER TABLE ") + c.table + " ADD COLUMN " + c.column + ' ' + c.definition;
        if (!db.exec(add.constData()))
            return false;
    }
    return db.exec(kPrintIndex);
}

// Whether the pictures table has the print columns: a ledger opened for
// reading only may be one an earlier program wrote.
bool HasPrintColumns(SqliteConnection& db)
{
    return db.scalarInt("SELECT COUNT(*) FROM pragma_table_info('pictures') WHERE name IN ('hash', 'copy_of')") == 2;
}

bool HasChangedColumn(SqliteConnection& db)
{
    return db.scalarInt("SELECT COUNT(*) FROM pragma_table_info('pictures') WHERE name = 'changed'") == 1;
}

// The print columns of the pictures table p and its changed mark, or empty
// texts and 0 in their place.
QByteArray PrintColumns(SqliteConnection& db)
{
    return (HasPrintColumns(db) ? QByteArray("p.hash, p.copy_of") : QByteArray("'', ''")) +
           (HasChangedColumn(db) ? QByteArray(", p.changed") : QByteArray(", 0"));
}

// What SQLite's integrity check says of a file it could open.
enum class Health { Sound, Corrupt, Trouble };

// Corrupt only when the check says so (or the file is no database at
// all); a lock, a read error or a full disk is trouble, not damage.
Health CheckHealth(SqliteConnection& db, QString& why)
{
    SqliteStatement check(db, "PRAGMA quick_check");
    if (check.next()) {
        why = check.text(0);
        return why == QLatin1String("ok") ? Health::Sound : Health::Corrupt;
    }
    why = check.errorText();
    return check.errorCode() == SQLITE_CORRUPT || check.errorCode() == SQLITE_NOTADB ? Health::Corrupt
                                                                                     : Health::Trouble;
}

// The bounded check at every open: the file's header and its schema are
// read (SQLite refuses a file that is no database and a schema it cannot
// parse), nothing else. Milliseconds whatever the ledger's size; the whole
// check (CheckHealth) runs only after a crash or when asked, on the
// checker thread.
Health QuickHealth(SqliteConnection& db, QString& why)
{
    SqliteStatement schema(db, "SELECT COUNT(*) FROM sqlite_schema");
    if (schema.next())
        return Health::Sound;
    why = schema.errorText().isEmpty() ? db.errorText() : schema.errorText();
    const int code = schema.errorCode() != 0 ? schema.errorCode() : db.errorCode();
    return code == SQLITE_CORRUPT || code == SQLITE_NOTADB ? Health::Corrupt : Health::Trouble;
}

// The mark beside the ledger ("<ledger>-open") that says whether its last
// user ended cleanly: written when the ledger is opened for writing,
// removed when it is closed after a clean run. Found at an open, it says
// the file's whole check is due: after a crash ("open") on the checker
// thread, after a check that found damage ("damaged") at once, so that the
// damaged file is set aside as at any open.
enum class CheckMark { None, Open, Damaged };

QString MarkPath(const QString& path)
{
    return path + QStringLiteral("-open");
}

CheckMark ReadMark(const QString& path)
{
    QFile file(MarkPath(path));
    if (!file.open(QIODevice::ReadOnly))
        return CheckMark::None;
    return file.read(16).startsWith("damaged") ? CheckMark::Damaged : CheckMark::Open;
}

// Best effort: a folder that takes no mark costs only the check after a crash.
void WriteMark(const QString& path, CheckMark mark)
{
    QFile file(MarkPath(path));
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(mark == CheckMark::Damaged ? "damaged\n" : "open\n");
}

// Why the file cannot be written, in the person's words where the cause is
// plain, else SQLite's.
QString UnwritableCause(const QString& path, const QString& sqliteWhy)
{
    const QFileInfo file(path);
    if (file.exists() && !file.isWritable())
        return QStringLiteral("文件只读");
    if (const QFileInfo folder(file.absolutePath()); folder.isDir() && !folder.isWritable())
        return QStringLiteral("所在文件夹不能写入");
    return sqliteWhy;
}

// A free name beside the file: path, kind and the time.
QString StampedName(const QString& path, const QString& kind)
{
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss"));
    QString name = path + kind + stamp;
    for (int n = 2; QFileInfo::exists(name); ++n)
        name = path + kind + stamp + QStringLiteral("-%1").arg(n);
    return name;
}

// Moves the file and its WAL companions beside under a new name; returns that name.
QString SetAside(const QString& path)
{
    const QString aside = StampedName(path, QStringLiteral(".damaged-"));
    if (!QFile::rename(path, aside))
        return {};
    for (const char* suffix : {"-wal", "-shm"}) {
        const QString companion = path + QLatin1String(suffix);
        if (QFileInfo::exists(companion) && !QFile::rename(companion, aside + QLatin1String(suffix)))
            QFile::remove(companion);
    }
    return aside;
}

qint64 Now()
{
    return QDateTime::currentSecsSinceEpoch();
}

QString KeyText(const AlbumKey& key)
{
    return QString::number(key.site) + QChar(u'\x1f') + key.owner + QChar(u'\x1f') + key.album;
}

// A batch is tried this often before its records are counted as lost; a
// lock is waited for within each try (kSqliteLockWait), a full disk or an
// I/O error gets a pause to clear.
constexpr int kWriteTries = 3;
constexpr std::chrono::seconds kRetryPause{1};
// A batch gathers writes for at most this long after its first one, so that
// the pictures a pool saves meanwhile share one commit (a commit for each
// picture cost more processor time than the pictures' own writing, and
// filled the log with a page per commit). A flush, a checkpoint, a full
// batch and the end do not wait.
constexpr std::chrono::milliseconds kGatherTime{20};
constexpr std::size_t kGatherWrites = 512;
// The checkpoint at the end of an album waits this long for readers; one
// that cannot finish is done by a later one, or by SQLite every 1000 pages.
constexpr std::chrono::seconds kCheckpointWait{2};

// One picture record from nine columns of a row, starting at column first:
// address, root, file, size, state, reason, hash, copy_of, changed.
PictureRecord ReadPicture(const SqliteStatement& query, int first)
{
    PictureRecord r;
    r.address = query.text(first);
    r.root = query.text(first + 1);
    r.file = query.text(first + 2);
    r.size = query.integer(first + 3);
    r.state = static_cast<PictureState>(query.integer(first + 4));
    r.reason = query.text(first + 5);
    r.hash = query.text(first + 6);
    r.copyOf = query.text(first + 7);
    r.changed = query.integer(first + 8) != 0;
    return r;
}

} // namespace

void LedgerLoss::add(const LedgerLoss& later)
{
    pictures += later.pictures;
    if (!later.reason.isEmpty())
        reason = later.reason;
}

QString LedgerLoss::text() const
{
    return pictures > 0 ? QStringLiteral("账本未能记录%1张图片：%2").arg(pictures).arg(reason) : QString();
}

struct Ledger::Write {
    enum Kind { Album, Listed, Outcome, Rename, Verified, Checkpoint } kind = Album;
    AlbumKey key;
    QString title;
    int listed = -1;
    PictureRecord picture;
};

Ledger::Ledger(QString path) : m_path(std::move(path)) {}

Ledger::~Ledger()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    // A check still going is cut short; the mark stays for the next open.
    m_stopCheck = true;
    m_wake.notify_all();
    if (m_checker.joinable())
        m_checker.join();
    if (m_writer.joinable())
        m_writer.join();
    // A clean end: no check is due at the next open, unless this one was
    // cut short or found damage.
    if (m_ownsMark && !m_damaged && m_check != CheckState::Running && m_check != CheckState::Unfinished)
        QFile::remove(MarkPath(m_path));
}

void Ledger::setLockNotice(std::function<void(const QString&)> notice)
{
    m_lockNotice = std::move(notice);
}

std::function<void()> Ledger::lockWaitNotice() const
{
    if (!m_lockNotice)
        return {};
    return [this] {
        m_lockNotice(QStringLiteral("账本文件 %1 正被另一个程序使用，正在等待（最多%2秒）……")
                         .arg(QDir::toNativeSeparators(m_path))
                         .arg(std::chrono::seconds(kSqliteLockWait).count()));
    };
}

QString Ledger::open(LedgerAccess access)
{
    if (m_opened)
        return {};
    m_opened = true;
    const QString note = access == LedgerAccess::ReadOnly ? openForReading() : openForWriting();
    std::lock_guard lock(m_mutex);
    m_note = note;
    return note;
}

QString Ledger::openForReading()
{
    Mode mode = Mode::Closed;
    QString note;
    QString why;
    if (QFileInfo::exists(m_path)) {
        SqliteConnection db;
        if (!db.open(m_path, SqliteAccess::ReadOnly)) {
            note = QStringLiteral("无法读取账本文件 %1（%2）。").arg(QDir::toNativeSeparators(m_path), db.errorText());
        } else {
            db.setLockWait(kSqliteLockWait, lockWaitNotice());
            // The whole check only where an earlier one found damage.
            const Health health = ReadMark(m_path) == CheckMark::Damaged ? CheckHealth(db, why) : QuickHealth(db, why);
            switch (health) {
            case Health::Sound:
                mode = Mode::ReadOnly;
                break;
            case Health::Corrupt:
                note = QStringLiteral("账本文件 %1 已损坏（%2）；这里只读取账本，未改动它，下次下载时会把它移到一旁。")
                           .arg(QDir::toNativeSeparators(m_path), why);
                break;
            case Health::Trouble:
                note = QStringLiteral("无法读取账本文件 %1（%2），它未被改动。")
                           .arg(QDir::toNativeSeparators(m_path), why);
                break;
            }
        }
    } // an absent file is an empty ledger, and stays absent
    std::lock_guard lock(m_mutex);
    m_mode = mode;
    m_readAccess = true;
    m_unwritableWhy = QStringLiteral("账本以只读方式打开");
    return note;
}

QString Ledger::openForWriting()
{
    const QString walPath = m_path + QStringLiteral("-wal");
    const WalScan wal = ScanWal(walPath);
    SqliteConnection db;
    QString why;
    QString note;
    auto finish = [&](Mode mode, const QString& unwritableWhy) {
        std::lock_guard lock(m_mutex);
        m_mode = mode;
        m_unwritableWhy = unwritableWhy;
    };
    // A check that found damage is taken as it is only after the whole
    // check again (the file may have been put back meanwhile).
    const CheckMark mark = ReadMark(m_path);
    auto openAndCheck = [&](bool whole) -> Health {
        if (!db.open(m_path, SqliteAccess::Create)) {
            why = db.errorText();
            return Health::Trouble;
        }
        db.setLockWait(kSqliteLockWait, lockWaitNotice());
        return whole ? CheckHealth(db, why) : QuickHealth(db, why);
    };

    Health health = openAndCheck(mark == CheckMark::Damaged);
    bool fresh = false; // a new file in place of a damaged one: nothing to check
    if (health == Health::Corrupt) {
        db.close();
        const QString aside = SetAside(m_path);
        if (aside.isEmpty()) {
            finish(Mode::Closed, QStringLiteral("账本文件已损坏"));
            return QStringLiteral("账本文件 %1 已损坏（%2）且无法移开，本次不记录下载情况。")
                .arg(QDir::toNativeSeparators(m_path), why);
        }
        const QString damage = why;
        health = openAndCheck(false);
        fresh = true;
        note = health == Health::Sound
                   ? QStringLiteral("账本文件 %1 已损坏（%2），已移到 %3，并新建了账本。")
                         .arg(QDir::toNativeSeparators(m_path), damage, QDir::toNativeSeparators(aside))
                   : QStringLiteral("账本文件 %1 已损坏，已移到 %2；新账本无法建立（%3），本次不记录下载情况。")
                         .arg(QDir::toNativeSeparators(m_path), QDir::toNativeSeparators(aside), why);
        if (health != Health::Sound) {
            finish(Mode::Closed, why);
            return note;
        }
    } else if (health == Health::Trouble) {
        // Locked past the wait, unreadable, a folder that cannot take the
        // log beside it, or no folder: left as it is.
        const QString cause = UnwritableCause(m_path, why);
        finish(Mode::Closed, cause);
        return QStringLiteral("无法打开账本文件 %1（%2），它未被改动；本次不记录下载情况。")
            .arg(QDir::toNativeSeparators(m_path), cause);
    }

    const qint64 version = db.scalarInt("PRAGMA user_version");
    if (version > kSchemaVersion) {
        // A newer program's ledger is left alone.
        finish(Mode::Closed, QStringLiteral("账本由更新的程序版本写入"));
        return QStringLiteral("无法打开账本文件 %1（version %2），本次不记录下载情况。")
            .arg(QDir::toNativeSeparators(m_path))
            .arg(version);
    }

    // Commits of the log that SQLite dropped (a damaged log) are told, and
    // the log is kept beside before anything writes over it.
    if (!db.isReadOnly()) {
        // Another program's commit may have been in the file at the scan
        // and not yet in the log's index: its write lock, waited for and let
        // go, ends any such commit before the frames are counted.
        if (db.exec("BEGIN IMMEDIATE"))
            db.exec("ROLLBACK");
        SqliteStatement frames(db, "PRAGMA wal_checkpoint(PASSIVE)");
        const qint64 read = frames.next() && frames.integer(0) == 0 ? frames.integer(1) : -1;
        frames.reset();
        if (const int unread = UnreadCommits(wal, read, walPath); unread != 0) {
            const QString copy = StampedName(walPath, QStringLiteral(".damaged-"));
            const QString kept = QFile::copy(walPath, copy) ? copy : QStringLiteral("（无法复制）");
            const QString count = unread < 0 ? QStringLiteral("全部") : QString::number(unread) + QStringLiteral("次");
            note = QStringLiteral("账本的日志文件 %1 与账本不符，其中%2提交的记录未能读入，已复制为 %3；"
                                  "这些记录中的图片会被当作未下载。")
                       .arg(walPath, count, kept);
        }
    }

    if (db.isReadOnly() ||
        db.scalarText("PRAGMA journal_mode=WAL").compare(QLatin1String("wal"), Qt::CaseInsensitive) != 0 ||
        !db.exec(kSchema) || !AddMissingColumns(db) || !db.exec(kWatchRunsTable) || !AddAlbumCounts(db)) {
        // Read-only, full, locked past the wait: read what is there, write nothing.
        const QString cause = UnwritableCause(m_path, db.isReadOnly() ? QStringLiteral("只读") : db.errorText());
        finish(Mode::ReadOnly, cause);
        const QString readOnly =
            QStringLiteral("账本文件 %1 不能写入（%2），它未被改动；本次只读取它，不记录下载情况。")
                .arg(QDir::toNativeSeparators(m_path), cause);
        return note.isEmpty() ? readOnly : note + QLatin1Char('\n') + readOnly;
    }
    db.close();

    finish(Mode::ReadWrite, {});
    try {
        m_writer = std::thread(&Ledger::writerLoop, this);
    } catch (const std::system_error&) {
        finish(Mode::ReadOnly, QStringLiteral("无法启动账本的写入线程"));
        return QStringLiteral("无法启动账本的写入线程，本次不记录下载情况。");
    }
    // The last program that wrote the file did not end cleanly: the whole
    // check, on a thread of its own while the ledger is used.
    WriteMark(m_path, CheckMark::Open);
    m_ownsMark = true;
    if (mark == CheckMark::Open && !fresh)
        startCheck();
    return note;
}

void Ledger::beginVerify()
{
    startCheck();
}

void Ledger::startCheck()
{
    {
        std::lock_guard lock(m_mutex);
        if (m_checker.joinable() || m_stopping || (m_mode != Mode::ReadOnly && m_mode != Mode::ReadWrite))
            return;
        m_check = CheckState::Running;
    }
    try {
        m_checker = std::thread(&Ledger::checkLoop, this);
    } catch (const std::system_error&) {
        std::lock_guard lock(m_mutex);
        m_check = CheckState::Unfinished; // the mark stays: the next open checks
    }
}

QString Ledger::verify()
{
    startCheck();
    std::unique_lock lock(m_mutex);
    m_checkEnded.wait(lock, [&] { return m_check != CheckState::Running; });
    return m_checkNote;
}

void Ledger::checkLoop()
{
    SqliteConnection db;
    QString why;
    Health health = Health::Trouble;
    if (db.open(m_path, SqliteAccess::ReadOnly)) {
        db.setLockWait(kSqliteLockWait, {});
        // The ledger's end cuts the check short (it is then Trouble).
        sqlite3_progress_handler(
            db.handle(), 1000, [](void* stop) { return static_cast<std::atomic<bool>*>(stop)->load() ? 1 : 0; },
            &m_stopCheck);
        health = CheckHealth(db, why);
    }
    QString note;
    bool readOnly = false;
    {
        std::lock_guard lock(m_mutex);
        readOnly = m_readAccess;
    }
    if (health == Health::Corrupt) {
        // Set aside by the next open for writing, as a file found damaged there is.
        WriteMark(m_path, CheckMark::Damaged);
        note =
            readOnly
                ? QStringLiteral("账本文件 %1 已损坏（%2）；这里只读取账本，未改动它，下次下载时会把它移到一旁。")
                      .arg(QDir::toNativeSeparators(m_path), why)
                : QStringLiteral("账本文件 %1 已损坏（%2）；本次不再记录下载情况，下次打开时会把它移到一旁并新建账本。")
                      .arg(QDir::toNativeSeparators(m_path), why);
    }
    {
        std::lock_guard lock(m_mutex);
        if (health == Health::Corrupt) {
            m_damaged = true;
            m_checkNote = note;
            m_note = m_note.isEmpty() ? note : m_note + QLatin1Char('\n') + note;
            // Read no further from a damaged file (as one found so at the
            // open), and write nothing more into it.
            if (m_mode == Mode::ReadOnly && readOnly)
                m_mode = Mode::Closed;
            if (m_mode == Mode::ReadWrite) {
                m_mode = Mode::ReadOnly;
                m_unwritableWhy = QStringLiteral("账本文件已损坏");
            }
        }
    }
    // Told before verify() returns, so that what it returns has been said.
    if (!note.isEmpty() && m_lockNotice)
        m_lockNotice(note);
    {
        std::lock_guard lock(m_mutex);
        m_check = health == Health::Trouble ? CheckState::Unfinished : CheckState::Done;
    }
    m_checkEnded.notify_all();
}

bool Ledger::isOpen() const
{
    std::lock_guard lock(m_mutex);
    return m_mode == Mode::ReadOnly || m_mode == Mode::ReadWrite;
}

bool Ledger::isWritable() const
{
    std::lock_guard lock(m_mutex);
    return m_mode == Mode::ReadWrite;
}

QString Ledger::openNote() const
{
    std::lock_guard lock(m_mutex);
    return m_note;
}

bool Ledger::connect(SqliteConnection& db, bool write) const
{
    if (write ? !isWritable() : !isOpen())
        return false;
    if (!db.open(m_path, write ? SqliteAccess::ReadWrite : SqliteAccess::ReadOnly))
        return false;
    db.setLockWait(kSqliteLockWait, lockWaitNotice());
    return true;
}

void Ledger::enqueue(Write write)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_mode == Mode::Unopened || m_stopping)
            return;
        if (m_mode != Mode::ReadWrite) {
            // Not written, and not forgotten either: the run tells.
            if (write.kind != Write::Album && write.kind != Write::Checkpoint) {
                m_lost.insert(KeyText(write.key) + QChar(u'\x1f') + write.picture.address);
                m_lostReason = m_unwritableWhy;
            }
            return;
        }
        const bool checkpoint = write.kind == Write::Checkpoint;
        m_queue.push_back(std::move(write));
        ++m_queuedSeq;
        // The writer wakes for the first write of a batch and for what
        // ends its gathering; the writes between join it without a wake.
        if (m_queue.size() != 1 && m_queue.size() < kGatherWrites && !checkpoint)
            return;
    }
    m_wake.notify_one();
}

void Ledger::noteLost(const std::deque<Write>& writes, const QString& why)
{
    std::lock_guard lock(m_mutex);
    for (const Write& w : writes)
        if (w.kind != Write::Album && w.kind != Write::Checkpoint)
            m_lost.insert(KeyText(w.key) + QChar(u'\x1f') + w.picture.address);
    m_lostReason = why;
}

LedgerLoss Ledger::takeLoss()
{
    std::lock_guard lock(m_mutex);
    LedgerLoss loss{static_cast<int>(m_lost.size()), m_lostReason};
    m_lost.clear();
    m_lostReason.clear();
    return loss;
}

void Ledger::recordAlbum(const AlbumKey& key, const QString& title, int listed)
{
    Write w;
    w.kind = Write::Album;
    w.key = key;
    w.title = title;
    w.listed = listed;
    enqueue(std::move(w));
}

void Ledger::recordListed(const AlbumKey& key, const PictureRecord& picture)
{
    enqueue(Write{Write::Listed, key, {}, -1, picture});
}

void Ledger::recordOutcome(const AlbumKey& key, const PictureRecord& picture)
{
    enqueue(Write{Write::Outcome, key, {}, -1, picture});
}

void Ledger::recordRename(const AlbumKey& key, const QString& address, const QString& file)
{
    PictureRecord picture;
    picture.address = address;
    picture.file = file;
    enqueue(Write{Write::Rename, key, {}, -1, picture});
}

void Ledger::recordVerified(const AlbumKey& key, const QString& address, bool changed, const QString& ownPath)
{
    PictureRecord picture;
    picture.address = address;
    picture.changed = changed;
    picture.copyOf = ownPath;
    enqueue(Write{Write::Verified, key, {}, -1, picture});
}

void Ledger::checkpoint()
{
    enqueue(Write{Write::Checkpoint, {}, {}, -1, {}});
}

void Ledger::flush()
{
    std::unique_lock lock(m_mutex);
    const std::uint64_t target = m_queuedSeq;
    m_flushSeq = std::max(m_flushSeq, target);
    m_wake.notify_one(); // a batch gathering writes is committed now
    m_committed.wait(lock, [&] { return m_committedSeq >= target || !m_writer.joinable(); });
}

// The writer's statements, prepared once on its connection.
struct LedgerStatements {
    explicit LedgerStatements(SqliteConnection& db)
        : upsertAlbum(db, "INSERT INTO albums(site, owner, album, title, listed, updated) "
                          "VALUES(?1, ?2, ?3, ?4, ?5, ?6) ON CONFLICT(site, owner, album) DO UPDATE "
                          "SET title = excluded.title, listed = excluded.listed, updated = excluded.updated"),
          ensureAlbum(db, "INSERT INTO albums(site, owner, album, title, listed, updated) "
                          "VALUES(?1, ?2, ?3, '', -1, ?4) ON CONFLICT(site, owner, album) DO NOTHING"),
          findAlbum(db, "SELECT id FROM albums WHERE site = ?1 AND owner = ?2 AND album = ?3"),
          listed(db, "INSERT INTO pictures(album, address, root, file, size, state, reason, updated) "
                     "VALUES(?1, ?2, ?3, ?4, -1, 0, '', ?5) ON CONFLICT(album, address) DO UPDATE "
                     "SET root = excluded.root, file = excluded.file, updated = excluded.updated "
                     "WHERE state <> 1"),
          outcome(db, "INSERT INTO pictures(album, address, root, file, size, state, reason, updated, hash, copy_of, "
                      "changed) "
                      "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11) ON CONFLICT(album, address) DO UPDATE "
                      "SET root = excluded.root, file = excluded.file, size = excluded.size, "
                      "state = excluded.state, reason = excluded.reason, updated = excluded.updated, "
                      "hash = excluded.hash, copy_of = excluded.copy_of, changed = excluded.changed"),
          rename(db, "UPDATE pictures SET file = ?3 WHERE album = ?1 AND address = ?2"),
          // The copies skipped in favour of a picture follow its state.
          verified(db, "UPDATE pictures SET changed = ?3 WHERE (album = ?1 AND address = ?2) OR "
                       "(?4 <> '' AND copy_of = ?4)")
    {
    }

    SqliteStatement upsertAlbum;
    SqliteStatement ensureAlbum;
    SqliteStatement findAlbum;
    SqliteStatement listed;
    SqliteStatement outcome;
    SqliteStatement rename;
    SqliteStatement verified;
};

bool Ledger::commitBatch(SqliteConnection& db, std::unique_ptr<LedgerStatements>& statements,
                         const std::deque<Write>& batch, QHash<QString, qint64>& albumIds, QString& why)
{
    // Prepared once for the writer (preparing them for every batch cost
    // more than the writes); after a failure they are prepared again with
    // the next try, so one that failed to prepare (a full disk while the
    // schema was read) gets another chance.
    if (!statements)
        statements = std::make_unique<LedgerStatements>(db);
    LedgerStatements& st = *statements;
    auto failed = [&](const SqliteStatement& statement) {
        why = statement.errorText().isEmpty() ? db.errorText() : statement.errorText();
        db.exec("ROLLBACK");
        albumIds.clear(); // rolled-back album rows are gone
        statements.reset();
        return false;
    };
    if (!st.rename.isValid() || !st.verified.isValid() || !db.exec("BEGIN IMMEDIATE")) {
        why = !st.rename.isValid()     ? st.rename.errorText()
              : !st.verified.isValid() ? st.verified.errorText()
                                       : db.errorText();
        statements.reset();
        return false;
    }
    auto albumId = [&](const AlbumKey& key) -> qint64 {
        const QString text = KeyText(key);
        if (const auto it = albumIds.constFind(text); it != albumIds.constEnd())
            return *it;
        st.ensureAlbum.bind(1, qint64{key.site}).bind(2, key.owner).bind(3, key.album).bind(4, Now());
        if (!st.ensureAlbum.run())
            return -1;
        st.findAlbum.bind(1, qint64{key.site}).bind(2, key.owner).bind(3, key.album);
        const qint64 id = st.findAlbum.next() ? st.findAlbum.integer(0) : -1;
        st.findAlbum.reset();
        if (id >= 0)
            albumIds.insert(text, id);
        return id;
    };
    const qint64 now = Now();
    for (const Write& w : batch) {
        const PictureRecord& p = w.picture;
        if (w.kind == Write::Checkpoint)
            continue;
        if (w.kind == Write::Album) {
            st.upsertAlbum.bind(1, qint64{w.key.site}).bind(2, w.key.owner).bind(3, w.key.album);
            if (!st.upsertAlbum.bind(4, w.title).bind(5, qint64{w.listed}).bind(6, now).run())
                return failed(st.upsertAlbum);
            continue;
        }
        const qint64 id = albumId(w.key);
        if (id < 0)
            return failed(st.ensureAlbum.errorCode() != 0 ? st.ensureAlbum : st.findAlbum);
        bool ok = true;
        SqliteStatement* statement = nullptr;
        switch (w.kind) {
        case Write::Listed:
            statement = &st.listed;
            ok = st.listed.bind(1, id).bind(2, p.address).bind(3, p.root).bind(4, p.file).bind(5, now).run();
            break;
        case Write::Outcome:
            statement = &st.outcome;
            st.outcome.bind(1, id).bind(2, p.address).bind(3, p.root).bind(4, p.file).bind(5, p.size);
            st.outcome.bind(6, static_cast<qint64>(p.state)).bind(7, p.reason).bind(8, now);
            ok = st.outcome.bind(9, p.hash).bind(10, p.copyOf).bind(11, qint64{p.changed ? 1 : 0}).run();
            break;
        case Write::Verified:
            statement = &st.verified;
            st.verified.bind(1, id).bind(2, p.address).bind(3, qint64{p.changed ? 1 : 0});
            ok = st.verified.bind(4, p.copyOf).run();
            break;
        case Write::Rename:
            statement = &st.rename;
            ok = st.rename.bind(1, id).bind(2, p.address).bind(3, p.file).run();
            break;
        default:
            break;
        }
        if (!ok)
            return failed(*statement);
    }
    if (!db.exec("COMMIT")) {
        why = db.errorText();
        db.exec("ROLLBACK");
        albumIds.clear();
        statements.reset();
        return false;
    }
    return true;
}

void Ledger::writerLoop()
{
    SqliteConnection db;
    // Each commit goes to the WAL without waiting for the disk: a killed
    // program keeps every commit (what it had queued in the last moments,
    // kGatherTime at most, is lost with it), a machine losing power at worst
    // the last moments, and the file stays sound either way.
    if (db.open(m_path, SqliteAccess::ReadWrite)) {
        db.setLockWait(kSqliteLockWait, lockWaitNotice());
        db.exec("PRAGMA synchronous=NORMAL; PRAGMA foreign_keys=ON");
    }
    QHash<QString, qint64> albumIds;              // KeyText -> albums.id
    std::unique_ptr<LedgerStatements> statements; // finalised before db closes

    for (;;) {
        std::deque<Write> batch;
        std::uint64_t seq = 0;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [&] { return !m_queue.empty() || m_stopping; });
            if (m_queue.empty())
                break; // stopping, and everything is written
            m_wake.wait_for(lock, kGatherTime, [&] {
                return m_stopping || m_flushSeq > m_committedSeq || m_queue.size() >= kGatherWrites ||
                       std::any_of(m_queue.begin(), m_queue.end(),
                                   [](const Write& w) { return w.kind == Write::Checkpoint; });
            });
            batch.swap(m_queue);
            seq = m_queuedSeq;
        }
        QString why = db.errorText();
        bool committed = false;
        for (int attempt = 0; attempt < kWriteTries && !committed; ++attempt) {
            if (attempt > 0)
                std::this_thread::sleep_for(kRetryPause);
            committed = db.isOpen() && commitBatch(db, statements, batch, albumIds, why);
        }
        if (committed) {
            std::lock_guard lock(m_mutex);
            // A picture whose outcome is now in the file is no longer lost.
            for (const Write& w : batch)
                if (w.kind == Write::Outcome)
                    m_lost.remove(KeyText(w.key) + QChar(u'\x1f') + w.picture.address);
        } else {
            noteLost(batch, why);
        }
        const bool checkpoint =
            std::any_of(batch.begin(), batch.end(), [](const Write& w) { return w.kind == Write::Checkpoint; });
        if (checkpoint && db.isOpen()) {
            // The log is emptied so that a log damaged later costs no more
            // than what came after this point.
            db.setLockWait(kCheckpointWait, {});
            db.exec("PRAGMA wal_checkpoint(TRUNCATE)");
            db.setLockWait(kSqliteLockWait, lockWaitNotice());
        }
        {
            std::lock_guard lock(m_mutex);
            m_committedSeq = seq;
        }
        m_committed.notify_all();
    }
    std::lock_guard lock(m_mutex);
    m_committedSeq = m_queuedSeq;
    m_committed.notify_all();
}

QHash<QString, PictureRecord> Ledger::pictures(const AlbumKey& key) const
{
    QHash<QString, PictureRecord> out;
    SqliteConnection db;
    if (!connect(db, false))
        return out;
    const QByteArray sql = "SELECT p.address, p.root, p.file, p.size, p.state, p.reason, " + PrintColumns(db) +
                           " FROM pictures p JOIN albums a ON a.id = p.album "
                           "WHERE a.site = ?1 AND a.owner = ?2 AND a.album = ?3";
    SqliteStatement query(db, sql.constData());
    query.bind(1, qint64{key.site}).bind(2, key.owner).bind(3, key.album);
    while (query.next()) {
        PictureRecord r = ReadPicture(query, 0);
        out.insert(r.address, r);
    }
    return out;
}

std::vector<LedgerAlbum> Ledger::ownerAlbums(int site, const QString& owner) const
{
    std::vector<LedgerAlbum> out;
    SqliteConnection db;
    if (!connect(db, false))
        return out;
    const QByteArray sql = "SELECT a.id, a.album, a.title, a.listed, p.address, p.root, p.file, p.size, p.state, "
                           "p.reason, " +
                           PrintColumns(db) +
                           " FROM albums a LEFT JOIN pictures p ON p.album = a.id "
                           "WHERE a.site = ?1 AND a.owner = ?2 ORDER BY a.id";
    SqliteStatement query(db, sql.constData());
    query.bind(1, qint64{site}).bind(2, owner);
    qint64 current = -1;
    while (query.next()) {
        const qint64 id = query.integer(0);
        if (id != current || out.empty()) {
            current = id;
            LedgerAlbum album;
            album.album = query.text(1);
            album.title = query.text(2);
            album.listed = static_cast<int>(query.integer(3));
            out.push_back(std::move(album));
        }
        if (query.isNull(4))
            continue; // an album without pictures
        out.back().pictures.push_back(ReadPicture(query, 4));
    }
    return out;
}

QHash<QString, QString> Ledger::albumFiles(int site, const QString& owner, const QString& root) const
{
    QHash<QString, QString> out;
    SqliteConnection db;
    if (!connect(db, false))
        return out;
    SqliteStatement query(db, "SELECT a.album, MIN(p.file) FROM albums a JOIN pictures p ON p.album = a.id "
                              "WHERE a.site = ?1 AND a.owner = ?2 AND p.root = ?3 GROUP BY a.id");
    query.bind(1, qint64{site}).bind(2, owner).bind(3, root);
    while (query.next())
        out.insert(query.text(0), query.text(1));
    return out;
}

std::vector<LedgerAlbumCounts> Ledger::ownerAlbumCounts(int site, const QString& owner) const
{
    std::vector<LedgerAlbumCounts> out;
    SqliteConnection db;
    if (!connect(db, false))
        return out;
    // A ledger an earlier program made, opened to read only, has no counts
    // yet: its pictures are counted row by row.
    SqliteStatement query(
        db,
        HasAlbumCounts(db)
            ? "SELECT a.album, a.listed, COALESCE(SUM(c.pictures), 0), COALESCE(SUM(c.pictures * (c.state = 1)), 0), "
              "COALESCE(SUM(c.pictures * (c.state = 2)), 0), COALESCE(SUM(c.pictures * (c.state = 3)), 0), "
              "COALESCE((SELECT f.reason FROM pictures f INDEXED BY pictures_failed "
              "WHERE f.album = a.id AND f.state = 2 LIMIT 1), '') "
              "FROM albums a LEFT JOIN album_counts c ON c.album = a.id "
              "WHERE a.site = ?1 AND a.owner = ?2 GROUP BY a.id ORDER BY a.id"
            : "SELECT a.album, a.listed, COUNT(p.address), COALESCE(SUM(p.state = 1), 0), "
              "COALESCE(SUM(p.state = 2), 0), COALESCE(SUM(p.state = 3), 0), "
              "COALESCE((SELECT f.reason FROM pictures f WHERE f.album = a.id AND f.state = 2 LIMIT 1), '') "
              "FROM albums a LEFT JOIN pictures p ON p.album = a.id "
              "WHERE a.site = ?1 AND a.owner = ?2 GROUP BY a.id ORDER BY a.id");
    query.bind(1, qint64{site}).bind(2, owner);
    while (query.next()) {
        LedgerAlbumCounts album;
        album.album = query.text(0);
        album.listed = static_cast<int>(query.integer(1));
        album.pictures = static_cast<int>(query.integer(2));
        album.saved = static_cast<int>(query.integer(3));
        album.failed = static_cast<int>(query.integer(4));
        album.filtered = static_cast<int>(query.integer(5));
        album.unfinished = album.pictures - album.saved - album.failed - album.filtered;
        album.reason = query.text(6);
        out.push_back(std::move(album));
    }
    return out;
}

std::vector<SavedPicture> Ledger::sharedPrints(const QString& root) const
{
    std::vector<SavedPicture> out;
    SqliteConnection db;
    if (!connect(db, false) || !HasPrintColumns(db))
        return out;
    // The prints held more than once are found in the print index alone
    // (no row is read for them); only their rows are then read, each
    // through the same index. The groups' counts are taken again over the
    // saved rows below root, so a print shared with a failed record or
    // another save path only is no group.
    SqliteStatement query(db, "WITH candidates AS (SELECT size, hash FROM pictures "
                              "WHERE hash <> '' GROUP BY size, hash HAVING COUNT(*) > 1), "
                              "saved AS (SELECT p.album, p.root, p.file, p.size, p.hash, p.copy_of FROM candidates c "
                              "JOIN pictures p ON p.size = c.size AND p.hash = c.hash "
                              "AND p.hash <> '' WHERE p.state = 1 AND (?1 = '' OR p.root = ?1)), "
                              "shared AS (SELECT size, hash FROM saved GROUP BY size, hash HAVING COUNT(*) > 1) "
                              "SELECT s.root, s.file, s.size, s.hash, s.copy_of FROM saved s "
                              "JOIN shared USING (size, hash) ORDER BY s.size DESC, s.hash, s.album, s.file");
    query.bind(1, root);
    while (query.next())
        out.push_back({query.text(0), query.text(1), query.integer(2), query.text(3), query.text(4)});
    return out;
}

// How long the look-ups share one read of the file: starting a read costs
// more than the indexed query, and a picture arrives every millisecond or
// so; a read held longer would keep the log from being emptied and hide
// what another program records meanwhile.
constexpr std::chrono::milliseconds kLookupSnapshot{200};

struct PrintLookup::Reader {
    SqliteConnection db;
    std::unique_ptr<SqliteStatement> query;
    bool reading = false; // a read transaction is open
    std::chrono::steady_clock::time_point readSince;

    void endRead()
    {
        if (reading)
            db.exec("COMMIT");
        reading = false;
    }
};

PrintLookup::PrintLookup(const Ledger& ledger) : m_ledger(ledger) {}

PrintLookup::~PrintLookup()
{
    release();
}

void PrintLookup::release()
{
    if (m_reader)
        m_reader->endRead();
}

std::vector<SavedPicture> PrintLookup::find(const QString& root, qint64 size, const QString& hash, int limit)
{
    std::vector<SavedPicture> out;
    if (hash.isEmpty() || limit <= 0)
        return out;
    if (!m_tried) {
        m_tried = true;
        auto reader = std::make_unique<Reader>();
        if (m_ledger.connect(reader->db, false) && HasPrintColumns(reader->db)) {
            // "hash <> ''" lets SQLite take the partial print index.
            reader->query = std::make_unique<SqliteStatement>(
                reader->db, "SELECT root, file, size, hash, copy_of FROM pictures "
                            "WHERE size = ?1 AND hash = ?2 AND hash <> '' AND state = 1 AND copy_of = '' "
                            "AND root = ?3 ORDER BY album DESC, address DESC LIMIT ?4");
            if (reader->query->isValid())
                m_reader = std::move(reader);
        }
    }
    if (!m_reader)
        return out;
    const auto now = std::chrono::steady_clock::now();
    if (m_reader->reading && now - m_reader->readSince >= kLookupSnapshot)
        m_reader->endRead();
    if (!m_reader->reading) {
        m_reader->reading = m_reader->db.exec("BEGIN");
        m_reader->readSince = now;
    }
    SqliteStatement& query = *m_reader->query;
    query.bind(1, size).bind(2, hash).bind(3, root).bind(4, qint64{limit});
    while (query.next())
        out.push_back({query.text(0), query.text(1), query.integer(2), query.text(3), query.text(4)});
    query.reset();
    return out;
}

} // namespace corvina
