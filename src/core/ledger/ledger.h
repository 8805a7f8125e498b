#pragma once

// The album ledger: an SQLite file in the program folder that records, per
// album, what the service listed and, per picture, where it was written,
// its size and how its download ended. It outlives runs, so a later run or
// the status command can tell which albums are complete and fetch only
// what is missing.
//
// One Ledger object owns the file. Writes are queued from any thread (the
// download run, the pool's workers) and committed by the ledger's own
// writer thread, a batch of whatever has queued up per transaction, in WAL
// mode: a killed program leaves a readable file that lacks at most the
// records still queued. Reads open a connection of their own and see what
// has been committed (flush() waits for that). The ledger never makes a
// download fail: when the file cannot be used, writes are dropped and
// reads find nothing.

#include <QHash>
#include <QString>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace corvina {

inline constexpr char16_t kLedgerFileName[] = u"ledger.sqlite";

// Which album a record belongs to: the site index, the owner (the member's
// folder name without its separator) and the service's album id, or the
// album's photo list address when the service gives it no id.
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

    // Opens the file, creating it when missing, and starts the writer. A
    // file that cannot be opened or fails its integrity check is moved
    // beside, renamed "<name>.damaged-<yyyyMMdd-hhmmss>", and a new one is
    // started. Returns a note for the user when a file was set aside or no
    // ledger could be opened at all, else an empty text. Once; later calls
    // return an empty text.
    QString open();
    bool isOpen() const;
    QString path() const { return m_path; }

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
    // Returns once every write queued before the call is committed (or
    // dropped after an error).
    void flush();

    // Reads; any thread. Committed records only.
    // The pictures of one album by address.
    QHash<QString, PictureRecord> pictures(const AlbumKey& key) const;
    // Every album of the owner on the site with its pictures, in one query.
    std::vector<LedgerAlbum> ownerAlbums(int site, const QString& owner) const;

    struct Write; // one queued write

private:
    void writerLoop();
    void enqueue(Write write);

    const QString m_path;
    bool m_opened = false; // open() was called (its caller's thread only)

    mutable std::mutex m_mutex; // guards everything below
    std::condition_variable m_wake;
    std::condition_variable m_committed;
    std::deque<Write> m_queue;
    std::uint64_t m_queuedSeq = 0;    // writes queued so far
    std::uint64_t m_committedSeq = 0; // of them, committed or dropped
    bool m_usable = false;
    bool m_stopping = false;
    std::thread m_writer;
};

} // namespace corvina
