#pragma once

// The folder src/core/ledger: the album ledger "ledger.sqlite" (this class,
// its writer and checker threads, sqlite.h, walcheck.h) and the questions
// asked of it. A run asks about an owner's albums in one place,
// OwnerLedger (ownerledger.h): which albums the ledger knows and in what
// state their pictures are, what was seen of them, and it records there
// what it saw (a look at the albums, a photo list that could not be read).
// The watched members (watchlist.h) and the record of watch runs
// (watchruns.h) have tables of their own. Everything here calls down only,
// to SQLite; the runs hand their albums in as ledger values (ListedAlbum,
// AlbumKey), never the album list itself.
//
// The album ledger: an SQLite file in the program folder that records, per
// album, what the service listed and, per picture, where it was written,
// its size and how its download ended. It outlives runs, so a later run or
// the status command can tell which albums are complete and fetch only
// what is missing.
//
// One Ledger object owns the file. Writes are queued from any thread (the
// download run, the pool's workers) and committed by the ledger's own
// writer thread, a batch of what has queued up within a few milliseconds
// per transaction, in WAL mode: a killed program leaves a readable file
// that lacks at most the records still queued. The log is written into the file at the end of
// every album (checkpoint()), so a damaged log costs at most that album's
// records, and a log that does not match its file is reported when the
// ledger is opened. Reads open a connection of their own and see what has
// been committed (flush() waits for that).
//
// Only damage is damage: a file that is locked by another program is
// waited for, one that cannot be written (read-only, full disk) is used
// for reading or not at all, and only a file SQLite finds corrupt is moved
// aside. An open reads the header and the schema only; the whole integrity
// check runs on the ledger's checker thread after a crash (a mark beside
// the file that a clean end removes) or when asked (verify()), and a file
// it finds damaged is written to no more and moved aside by the next open. The ledger never makes a download fail: a
// record that cannot be written is retried, and what still could not be
// is counted (takeLoss) for the run to tell.

#include <QHash>
#include <QSet>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace corvina {

inline constexpr char16_t kLedgerFileName[] = u"ledger.sqlite";

// Which album a record belongs to: the site index, the owner (the member's
// folder name without its separator) and the service's album id, or the
// album's photo list address when the service gives it no id.
class SqliteConnection;
struct LedgerStatements;

// Opening for reading only (status, watch list) never writes the file, its
// schema included; an absent file is an empty ledger.
enum class LedgerAccess { ReadWrite, ReadOnly };

// Records that could not be written since the last takeLoss: pictures
// whose record is missing from the file, and why the last write failed.
struct LedgerLoss {
    int pictures = 0;
    QString reason;

    // Adds the loss of a later run: the pictures add up, the latest reason is kept.
    void add(const LedgerLoss& later);
    // "账本未能记录N张图片：reason", empty when nothing was lost.
    QString text() const;
};

struct AlbumKey {
    int site = 0;
    QString owner;
    QString album;
};

enum class PictureState : int {
    Listed = 0,   // listed for a download that has not ended for it (yet)
    Saved = 1,    // written whole
    Failed = 2,   // could not be downloaded; reason says why
    Filtered = 3, // refused by the size window
};

struct PictureRecord {
    QString address; // the picture's address as listed (with any alternate)
    QString root;    // save path of the run that wrote it, ends with '/'
    QString file;    // path below root: owner folder, album folder, name
    qint64 size = -1;
    PictureState state = PictureState::Listed;
    QString reason; // for Failed: the download's failure text
    // For Saved: the print of its bytes, 32 hex digits (empty when the
    // picture was saved by a program that did not print it).
    QString hash;
    // For Saved: the absolute path of a file saved earlier with the same
    // bytes. A skipped copy has no file of its own (its bytes are that
    // file's); a linked one is a second name of it.
    QString copyOf;
    // For Saved: a look at the file's bytes found them changed by the user
    // (status --verify); the file is the user's from then on.
    bool changed = false;
};

// A saved picture's place and print, for finding copies.
struct SavedPicture {
    QString root;
    QString file;
    qint64 size = -1;
    QString hash;
    QString copyOf;
};

// How many pictures of one album of an owner the ledger holds in each state.
struct LedgerAlbumCounts {
    QString album; // AlbumKey::album
    int listed = -1;
    int pictures = 0;
    int saved = 0;
    int failed = 0;
    int unfinished = 0; // PictureState::Listed
    int filtered = 0;
    QString reason; // a failed picture's reason
};

// The ledger's knowledge of one album of an owner.
struct LedgerAlbum {
    QString album; // AlbumKey::album
    QString title;
    int listed = -1; // picture count the service gave at the last download
    std::vector<PictureRecord> pictures;
};

class Ledger final {
public:
    explicit Ledger(QString path);
    // Commits what is queued, then ends the writer thread.
    ~Ledger();
    Ledger(const Ledger&) = delete;
    Ledger& operator=(const Ledger&) = delete;

    // Called with a text for the person when a connection has waited a
    // second for another program's lock (it goes on waiting, up to
    // kSqliteLockWait); from the thread that waits. Set before open.
    void setLockNotice(std::function<void(const QString&)> notice);

    // ReadWrite: opens the file, creating it when missing, and starts the
    // writer (and the whole check after a crash, see verify()). Only a file
    // whose header or schema SQLite finds corrupt (or the whole check
    // found so before) is moved beside, renamed "<name>.damaged-<yyyyMMdd-hhmmss>", and a new
    // one started; a locked one is waited for, and one that cannot be
    // written is opened for reading only, or not at all, and left as it is.
    // ReadOnly: reads only, and an absent file is an empty ledger.
    // Returns a note for the user when the ledger cannot be used as asked
    // (set aside, read only, unusable, a log that did not match), else an
    // empty text. Once; later calls return an empty text.
    QString open(LedgerAccess access = LedgerAccess::ReadWrite);
    // The file's whole integrity check (SQLite's quick_check) now, on the
    // ledger's checker thread, waited for; open() does only a bounded check
    // of the header and the schema, and starts the whole one by itself
    // after a crash. A file found damaged is written to no more and set
    // aside by the next open; the returned note (empty when it is sound or
    // could not be checked) is added to openNote() and told through the
    // notice. After open.
    QString verify();
    // Starts that check without waiting for it (verify() then waits).
    void beginVerify();
    // Reads find what the file holds.
    bool isOpen() const;
    // Writes are committed to the file.
    bool isWritable() const;
    // What open() returned.
    QString openNote() const;
    QString path() const { return m_path; }
    // Opens a connection of the caller's own to the file, waiting for locks
    // as the ledger's do; write asks for one that may write. False when
    // the ledger is not open (for writing).
    bool connect(SqliteConnection& db, bool write) const;

    // Queued writes; any thread. Dropped while the ledger is not open.
    // The album's title and the picture count the service lists.
    void recordAlbum(const AlbumKey& key, const QString& title, int listed);
    // A picture listed for download: added in state Listed when the ledger
    // does not know it; a known picture that is not saved takes the new
    // place (root, file).
    void recordListed(const AlbumKey& key, const PictureRecord& picture);
    // How the picture's download ended (replaces what was known of it).
    void recordOutcome(const AlbumKey& key, const PictureRecord& picture);
    // The picture's file was renamed (an extension fix): file is its new
    // path below the same root.
    void recordRename(const AlbumKey& key, const QString& address, const QString& file);
    // A look at the saved picture's bytes found them changed (or no longer
    // changed); ownPath is the file's absolute path, so that the copies
    // skipped in favour of it follow. Written only when the verdict differs
    // from what the ledger holds.
    void recordVerified(const AlbumKey& key, const QString& address, bool changed, const QString& ownPath);
    // Queued: once what is queued before it is committed, the log is
    // written into the file and emptied (the end of an album).
    void checkpoint();
    // Returns once every write queued before the call is committed (or
    // given up after its retries and counted as lost).
    void flush();
    // The pictures whose records could not be written since the last call
    // (while the ledger was not writable too), and the reason; resets the
    // count. Call after flush().
    LedgerLoss takeLoss();

    // Reads; any thread. Committed records only.
    // The pictures of one album by address.
    QHash<QString, PictureRecord> pictures(const AlbumKey& key) const;
    // Every album of the owner on the site with its pictures, in one query.
    std::vector<LedgerAlbum> ownerAlbums(int site, const QString& owner) const;
    // For each album of the owner with a picture recorded below root: the
    // path (below root) of one of its pictures, which names the folder the
    // album's files are in. By album (AlbumKey::album).
    QHash<QString, QString> albumFiles(int site, const QString& owner, const QString& root) const;
    // Every album of the owner on the site with its pictures counted by
    // state, in one query that reads no picture's texts.
    std::vector<LedgerAlbumCounts> ownerAlbumCounts(int site, const QString& owner) const;
    // The saved pictures whose print (size and hash) is shared with another
    // saved picture, below root (every root when empty), ordered by size
    // (largest first), then hash, then the order the albums were first
    // recorded in (the first saved copy first) and file: each run of equal
    // prints is one group. One query through the print index.
    std::vector<SavedPicture> sharedPrints(const QString& root) const;

    struct Write; // one queued write

private:
    enum class Mode { Unopened, Closed, ReadOnly, ReadWrite };

    QString openForWriting();
    QString openForReading();
    void writerLoop();
    void startCheck();
    void checkLoop();
    // Commits one batch with the writer's statements, prepared when there
    // are none; false with why when it was rolled back (the statements are
    // then dropped, to be prepared again with the next try).
    bool commitBatch(SqliteConnection& db, std::unique_ptr<LedgerStatements>& statements,
                     const std::deque<Write>& batch, QHash<QString, qint64>& albumIds, QString& why);
    void enqueue(Write write);
    void noteLost(const std::deque<Write>& writes, const QString& why);
    std::function<void()> lockWaitNotice() const;

    const QString m_path;
    bool m_opened = false;                            // open() was called (its caller's thread only)
    std::function<void(const QString&)> m_lockNotice; // set before open

    mutable std::mutex m_mutex; // guards everything below
    std::condition_variable m_wake;
    std::condition_variable m_committed;
    std::deque<Write> m_queue;
    std::uint64_t m_queuedSeq = 0;    // writes queued so far
    std::uint64_t m_committedSeq = 0; // of them, committed or given up
    std::uint64_t m_flushSeq = 0;     // a flush waits for the writes up to this one
    Mode m_mode = Mode::Unopened;
    QString m_note;          // what open() said
    QString m_unwritableWhy; // why writes are not committed (open, not ReadWrite)
    QSet<QString> m_lost;    // pictures (KeyText + address) not recorded since takeLoss
    QString m_lostReason;
    bool m_stopping = false;
    std::thread m_writer;
    // The whole integrity check, on a thread of its own (checkLoop).
    enum class CheckState { None, Running, Done, Unfinished };
    CheckState m_check = CheckState::None;
    std::condition_variable m_checkEnded;
    QString m_checkNote;                  // what the check found
    bool m_damaged = false;               // it found damage
    bool m_readAccess = false;            // opened with LedgerAccess::ReadOnly
    bool m_ownsMark = false;              // open() wrote the mark beside the file (its caller's thread only)
    std::atomic<bool> m_stopCheck{false}; // the ledger ends: the check stops
    std::thread m_checker;
};

// Finds saved pictures by their print as pictures arrive: one query through
// the print index each, on a read connection of its own that is opened at
// the first look-up and kept. Nothing is loaded beforehand, so its cost
// does not grow with the ledger. One thread at a time (its owner locks).
class PrintLookup final {
public:
    explicit PrintLookup(const Ledger& ledger);
    ~PrintLookup();
    PrintLookup(const PrintLookup&) = delete;
    PrintLookup& operator=(const PrintLookup&) = delete;

    // The saved pictures below root with a file of their own (no skipped
    // copy) whose print is size and hash (32 hex digits), at most limit,
    // the latest recorded album first. Empty when the ledger is not open
    // or was written before prints.
    std::vector<SavedPicture> find(const QString& root, qint64 size, const QString& hash, int limit);
    // The look-ups within a fraction of a second share one read of the
    // file; this ends it (before the log is emptied, say). The next find
    // starts a new one.
    void release();

private:
    struct Reader;
    const Ledger& m_ledger;
    std::unique_ptr<Reader> m_reader;
    bool m_tried = false; // the connection was opened (or could not be)
};

} // namespace corvina
