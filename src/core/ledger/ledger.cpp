#include "ledger/ledger.h"

#include "ledger/sqlite.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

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
};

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
    return true;
}

enum class OpenResult { Ok, Damaged, Unavailable };

// Opens the file for writing and makes sure it holds a sound ledger.
OpenResult Prepare(SqliteConnection& db, const QString& path, QString& why)
{
    if (!db.open(path, true)) {
        why = db.errorText();
        return OpenResult::Unavailable;
    }
    // Anything that is not an SQLite file fails the first statement.
    if (db.scalarText("PRAGMA journal_mode=WAL").compare(QLatin1String("wal"), Qt::CaseInsensitive) != 0 ||
        db.scalarText("PRAGMA quick_check") != QLatin1String("ok")) {
        why = db.errorText();
        db.close();
        return OpenResult::Damaged;
    }
    const qint64 version = db.scalarInt("PRAGMA user_version");
    if (version > kSchemaVersion) {
        // A newer program's ledger is left alone.
        why = QStringLiteral("version %1").arg(version);
        db.close();
        return OpenResult::Unavailable;
    }
    if (!db.exec(kSchema) || !AddMissingColumns(db)) {
        why = db.errorText();
        db.close();
        return OpenResult::Damaged;
    }
    return OpenResult::Ok;
}

// Moves the file and its WAL companions beside under a new name; returns that name.
QString SetAside(const QString& path)
{
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss"));
    QString aside = path + QStringLiteral(".damaged-") + stamp;
    for (int n = 2; QFileInfo::exists(aside); ++n)
        aside = path + QStringLiteral(".damaged-") + stamp + QStringLiteral("-%1").arg(n);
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

// One picture record from six columns of a row, starting at column first:
// address, root, file, size, state, reason.
PictureRecord ReadPicture(const SqliteStatement& query, int first)
{
    PictureRecord r;
    r.address = query.text(first);
    r.root = query.text(first + 1);
    r.file = query.text(first + 2);
    r.size = query.integer(first + 3);
    r.state = static_cast<PictureState>(query.integer(first + 4));
    r.reason = query.text(first + 5);
    return r;
}

} // namespace

struct Ledger::Write {
    enum Kind { Album, Listed, Outcome, Rename } kind = Album;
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
    m_wake.notify_all();
    if (m_writer.joinable())
        m_writer.join();
}

QString Ledger::open()
{
    if (m_opened)
        return {};
    m_opened = true;

    QString note;
    QString why;
    OpenResult result;
    {
        SqliteConnection db;
        result = Prepare(db, m_path, why);
    }
    if (result == OpenResult::Damaged) {
        const QString aside = SetAside(m_path);
        if (aside.isEmpty()) {
            note = QStringLiteral("账本文件 %1 已损坏且无法移开（%2），本次不记录下载情况。").arg(m_path, why);
        } else {
            SqliteConnection db;
            result = Prepare(db, m_path, why);
            note = result == OpenResult::Ok
                       ? QStringLiteral("账本文件 %1 已损坏（%2），已移到 %3，并新建了账本。").arg(m_path, why, aside)
                       : QStringLiteral("账本文件 %1 已损坏，已移到 %2；新账本无法建立（%3），本次不记录下载情况。")
                             .arg(m_path, aside, why);
        }
    } else if (result == OpenResult::Unavailable) {
        note = QStringLiteral("无法打开账本文件 %1（%2），本次不记录下载情况。").arg(m_path, why);
    }
    if (result != OpenResult::Ok)
        return note;

    {
        std::lock_guard lock(m_mutex);
        m_usable = true;
    }
    try {
        m_writer = std::thread(&Ledger::writerLoop, this);
    } catch (const std::system_error&) {
        std::lock_guard lock(m_mutex);
        m_usable = false;
        return QStringLiteral("无法启动账本的写入线程，本次不记录下载情况。");
    }
    return note;
}

bool Ledger::isOpen() const
{
    std::lock_guard lock(m_mutex);
    return m_usable;
}

void Ledger::enqueue(Write write)
{
    {
        std::lock_guard lock(m_mutex);
        if (!m_usable || m_stopping)
            return;
        m_queue.push_back(std::move(write));
        ++m_queuedSeq;
    }
    m_wake.notify_one();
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

void Ledger::flush()
{
    std::unique_lock lock(m_mutex);
    const std::uint64_t target = m_queuedSeq;
    m_committed.wait(lock, [&] { return m_committedSeq >= target || !m_writer.joinable(); });
}

void Ledger::writerLoop()
{
    SqliteConnection db;
    // Each commit goes to the WAL without waiting for the disk: a killed
    // program keeps every commit, a machine losing power at worst the last
    // moments, and the file stays sound either way.
    const bool ready = db.open(m_path, false) && db.exec("PRAGMA synchronous=NORMAL; PRAGMA foreign_keys=ON");
    SqliteStatement upsertAlbum(db, "INSERT INTO albums(site, owner, album, title, listed, updated) "
                                    "VALUES(?1, ?2, ?3, ?4, ?5, ?6) ON CONFLICT(site, owner, album) DO UPDATE "
                                    "SET title = excluded.title, listed = excluded.listed, updated = excluded.updated");
    SqliteStatement ensureAlbum(db, "INSERT INTO albums(site, owner, album, title, listed, updated) "
                                    "VALUES(?1, ?2, ?3, '', -1, ?4) ON CONFLICT(site, owner, album) DO NOTHING");
    SqliteStatement findAlbum(db, "SELECT id FROM albums WHERE site = ?1 AND owner = ?2 AND album = ?3");
    SqliteStatement listed(db, "INSERT INTO pictures(album, address, root, file, size, state, reason, updated) "
                               "VALUES(?1, ?2, ?3, ?4, -1, 0, '', ?5) ON CONFLICT(album, address) DO UPDATE "
                               "SET root = excluded.root, file = excluded.file, updated = excluded.updated "
                               "WHERE state <> 1");
    SqliteStatement outcome(db, "INSERT INTO pictures(album, address, root, file, size, state, reason, updated) "
                                "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8) ON CONFLICT(album, address) DO UPDATE "
                                "SET root = excluded.root, file = excluded.file, size = excluded.size, "
                                "state = excluded.state, reason = excluded.reason, updated = excluded.updated");
    SqliteStatement rename(db, "UPDATE pictures SET file = ?3 WHERE album = ?1 AND address = ?2");

    QHash<QString, qint64> albumIds; // KeyText -> albums.id
    auto albumId = [&](const AlbumKey& key) -> qint64 {
        const QString text = KeyText(key);
        if (const auto it = albumIds.constFind(text); it != albumIds.constEnd())
            return *it;
        ensureAlbum.bind(1, qint64{key.site}).bind(2, key.owner).bind(3, key.album).bind(4, Now()).run();
        findAlbum.bind(1, qint64{key.site}).bind(2, key.owner).bind(3, key.album);
        const qint64 id = findAlbum.next() ? findAlbum.integer(0) : -1;
        findAlbum.reset();
        if (id >= 0)
            albumIds.insert(text, id);
        return id;
    };

    for (;;) {
        std::deque<Write> batch;
        std::uint64_t seq = 0;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [&] { return !m_queue.empty() || m_stopping; });
            if (m_queue.empty())
                break; // stopping, and everything is written
            batch.swap(m_queue);
            seq = m_queuedSeq;
        }
        if (ready && db.exec("BEGIN IMMEDIATE")) {
            const qint64 now = Now();
            for (const Write& w : batch) {
                const PictureRecord& p = w.picture;
                switch (w.kind) {
                case Write::Album:
                    upsertAlbum.bind(1, qint64{w.key.site}).bind(2, w.key.owner).bind(3, w.key.album);
                    upsertAlbum.bind(4, w.title).bind(5, qint64{w.listed}).bind(6, now).run();
                    break;
                case Write::Listed:
                    if (const qint64 id = albumId(w.key); id >= 0)
                        listed.bind(1, id).bind(2, p.address).bind(3, p.root).bind(4, p.file).bind(5, now).run();
                    break;
                case Write::Outcome:
                    if (const qint64 id = albumId(w.key); id >= 0) {
                        outcome.bind(1, id).bind(2, p.address).bind(3, p.root).bind(4, p.file).bind(5, p.size);
                        outcome.bind(6, static_cast<qint64>(p.state)).bind(7, p.reason).bind(8, now).run();
                    }
                    break;
                case Write::Rename:
                    if (const qint64 id = albumId(w.key); id >= 0)
                        rename.bind(1, id).bind(2, p.address).bind(3, p.file).run();
                    break;
                }
            }
            if (!db.exec("COMMIT")) {
                db.exec("ROLLBACK");
                albumIds.clear(); // rolled-back album rows are gone
            }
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
    if (!isOpen())
        return out;
    SqliteConnection db;
    if (!db.open(m_path, false))
        return out;
    SqliteStatement query(db, "SELECT p.address, p.root, p.file, p.size, p.state, p.reason FROM pictures p "
                              "JOIN albums a ON a.id = p.album WHERE a.site = ?1 AND a.owner = ?2 AND a.album = ?3");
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
    if (!isOpen())
        return out;
    SqliteConnection db;
    if (!db.open(m_path, false))
        return out;
    SqliteStatement query(db, "SELECT a.id, a.album, a.title, a.listed, p.address, p.root, p.file, p.size, p.state, "
                              "p.reason FROM albums a LEFT JOIN pictures p ON p.album = a.id "
                              "WHERE a.site = ?1 AND a.owner = ?2 ORDER BY a.id");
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

} // namespace corvina
