/*
 * Stores watch runs as rows of one SQLite table, reads them back, and puts endings and failure
 * counts into words. A row's life starts in begin, whose returned id update needs to find it
 * again; markKilled later settles rows still marked running whose process is gone. The two
 * readers, recent and record, share one column list and one row decoder, and first make sure the
 * table exists. An ending passes through the same word table on its way into the ledger and out of
 * it.
 */
#include "ledger/watchruns.h"

#include "ledger/sqlite.h"

#include <QStringList>

#include <array>
#include <utility>

namespace corvina {

namespace {

struct EndingWords {
    WatchRunEnding ending;
    const char* name;
    const char16_t* text;
};
// The names are stored data: rows already written hold them, and markKilled spells 'running' and
// 'killed' out in its SQL, so a renamed word must change there too and old rows would no longer
// match it. The Chinese texts are for display only.
constexpr std::array<EndingWords, 4> kEndings{{
    {WatchRunEnding::Running, "running", u"进行中"},
    {WatchRunEnding::Done, "done", u"完成"},
    {WatchRunEnding::Stopped, "stopped", u"已停止"},
    {WatchRunEnding::Killed, "killed", u"中途被终止"},
}};

WatchRunEnding EndingOfName(const QString& name)
{
    for (const EndingWords& e : kEndings)
        if (name == QLatin1String(e.name))
            return e.ending;
    return WatchRunEnding::Killed; // a word of a later program: not finished as far as this one knows
}

// The order here fixes the column numbers ReadRecord uses, from id at 0 to details at 18; a column
// put in the middle shifts all that follow. The trailing space lets callers append their WHERE or
// ORDER BY clause directly.
constexpr char kColumns[] = "SELECT id, started, ended, fetch, pid, ending, status, members, members_read, "
                            "new_albums, new_pictures, fetched, failed_busy, failed_not_found, failed_login, "
                            "failed_disk, failed_network, failed_other, details FROM watch_runs ";

// Needs a statement made from kColumns and standing on a row, that is, after next() returned true.
WatchRunRecord ReadRecord(const SqliteStatement& q)
{
    WatchRunRecord r;
    r.id = q.integer(0);
    r.started = q.integer(1);
    r.ended = q.integer(2);
    r.fetch = q.integer(3) != 0;
    r.pid = q.integer(4);
    r.ending = EndingOfName(q.text(5));
    r.status = static_cast<int>(q.integer(6));
    r.members = static_cast<int>(q.integer(7));
    r.membersRead = static_cast<int>(q.integer(8));
    r.newAlbums = static_cast<int>(q.integer(9));
    r.newPictures = static_cast<int>(q.integer(10));
    r.fetched = static_cast<int>(q.integer(11));
    r.failures.busy = static_cast<int>(q.integer(12));
    r.failures.notFound = static_cast<int>(q.integer(13));
    r.failures.login = static_cast<int>(q.integer(14));
    r.failures.disk = static_cast<int>(q.integer(15));
    r.failures.network = static_cast<int>(q.integer(16));
    r.failures.other = static_cast<int>(q.integer(17));
    r.details = q.text(18);
    return r;
}

// A ledger written before the table existed, opened for reading only.
bool HasTable(SqliteConnection& db)
{
    return db.scalarInt("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = 'watch_runs'") > 0;
}

} // namespace

QString WatchRunEndingName(WatchRunEnding ending)
{
    for (const EndingWords& e : kEndings)
        if (e.ending == ending)
            return QString::fromLatin1(e.name);
    return {};
}

QString WatchRunEndingText(WatchRunEnding ending)
{
    for (const EndingWords& e : kEndings)
        if (e.ending == ending)
            return QString::fromUtf16(e.text);
    return {};
}

// Kinds with a count of zero are left out and the rest keep the order of the list: disk 3 and
// other 1 give "磁盘3，其他1".
QString WatchFailuresText(const WatchFailures& f)
{
    const std::pair<int, const char16_t*> kinds[] = {
        {f.busy, u"服务器繁忙"}, {f.notFound, u"未找到"}, {f.login, u"登录已失效"},
        {f.disk, u"磁盘"},       {f.network, u"网络"},    {f.other, u"其他"},
    };
    QStringList parts;
    for (const auto& [count, name] : kinds)
        if (count > 0)
            parts << QString::fromUtf16(name) + QString::number(count);
    return parts.isEmpty() ? QStringLiteral("-") : parts.join(QStringLiteral("，"));
}

int WatchRunLog::markKilled(const std::function<bool(qint64 pid)>& alive) const
{
    // Declared ahead of the statements, so it is destroyed after them and they are finalized while
    // the connection is still open.
    SqliteConnection db;
    if (!m_ledger.connect(db, true))
        return 0;
    // The ids are gathered first and the inner block ends the SELECT, so no read is still open on
    // the table when the updates start.
    std::vector<qint64> gone;
    {
        SqliteStatement running(db, "SELECT id, pid FROM watch_runs WHERE ending = 'running'");
        while (running.next())
            if (!alive(running.integer(1)))
                gone.push_back(running.integer(0));
    }
    // The ending is tested again because a run may have finished its record since the SELECT; its
    // own ending then stays.
    SqliteStatement mark(db, "UPDATE watch_runs SET ending = 'killed' WHERE id = ?1 AND ending = 'running'");
    int marked = 0;
    for (const qint64 id : gone) {
        mark.reset();
        mark.bind(1, id);
        if (mark.run())
            ++marked;
    }
    return marked;
}

qint64 WatchRunLog::begin(const WatchRunRecord& run) const
{
    SqliteConnection db;
    if (!m_ledger.connect(db, true))
        return 0;
    // Only these four columns come from run; ending, status and the counts start at the table's
    // defaults, whatever run holds.
    SqliteStatement insert(db, "INSERT INTO watch_runs(started, fetch, pid, members) VALUES(?1, ?2, ?3, ?4)");
    insert.bind(1, run.started).bind(2, qint64{run.fetch ? 1 : 0}).bind(3, run.pid).bind(4, qint64{run.members});
    if (!insert.run())
        return 0;
    // SQLite keeps this number per connection, so it must be asked on the one that inserted;
    // inserts by other processes do not affect it.
    return db.scalarInt("SELECT last_insert_rowid()", 0);
}

void WatchRunLog::update(const WatchRunRecord& r) const
{
    // begin returns 0 when it could not write, so a run without a row can keep calling update to
    // no effect.
    if (r.id <= 0)
        return;
    SqliteConnection db;
    if (!m_ledger.connect(db, true))
        return;
    SqliteStatement update(db, "UPDATE watch_runs SET ended = ?2, ending = ?3, status = ?4, members = ?5, "
                               "members_read = ?6, new_albums = ?7, new_pictures = ?8, fetched = ?9, "
                               "failed_busy = ?10, failed_not_found = ?11, failed_login = ?12, failed_disk = ?13, "
                               "failed_network = ?14, failed_other = ?15, details = ?16 WHERE id = ?1");
    update.bind(1, r.id).bind(2, r.ended).bind(3, WatchRunEndingName(r.ending)).bind(4, qint64{r.status});
    update.bind(5, qint64{r.members}).bind(6, qint64{r.membersRead}).bind(7, qint64{r.newAlbums});
    update.bind(8, qint64{r.newPictures}).bind(9, qint64{r.fetched}).bind(10, qint64{r.failures.busy});
    update.bind(11, qint64{r.failures.notFound}).bind(12, qint64{r.failures.login});
    update.bind(13, qint64{r.failures.disk}).bind(14, qint64{r.failures.network});
    update.bind(15, qint64{r.failures.other}).bind(16, r.details);
    update.run();
}

std::vector<WatchRunRecord> WatchRunLog::recent(int limit) const
{
    std::vector<WatchRunRecord> out;
    SqliteConnection db;
    if (!m_ledger.connect(db, false) || !HasTable(db))
        return out;
    SqliteStatement query(db, (QByteArray(kColumns) + "ORDER BY id DESC LIMIT ?1").constData());
    // SQLite takes a negative LIMIT as no limit, while LIMIT 0 would return nothing: a limit of 5
    // binds 5, a limit of 0 binds -1.
    query.bind(1, limit > 0 ? qint64{limit} : qint64{-1});
    while (query.next())
        out.push_back(ReadRecord(query));
    return out;
}

std::optional<WatchRunRecord> WatchRunLog::record(qint64 id) const
{
    SqliteConnection db;
    if (!m_ledger.connect(db, false) || !HasTable(db))
        return std::nullopt;
    SqliteStatement query(db, (QByteArray(kColumns) + "WHERE id = ?1").constData());
    query.bind(1, id);
    // An unknown id and a failed query both end here, and the caller cannot tell them apart.
    if (!query.next())
        return std::nullopt;
    return ReadRecord(query);
}

} // namespace corvina
