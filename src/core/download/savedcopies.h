#pragma once

// The pictures already saved under one save folder, by their print: what a
// download run looks each new picture up in, to count it as a copy and,
// when the user asked, to skip it or link it to the saved file instead of
// storing its bytes twice. The ledger is asked as each picture arrives (one
// indexed query, PrintLookup), beside a table of the files the run saved
// itself; nothing is loaded beforehand. Shared by the pool's workers (a
// mutex guards the table, another the ledger's connection; byte
// comparisons run outside both).

#include "ledger/ledger.h"
#include "net/contentprint.h"
#include "net/httpclient.h"
#include "settings/programsettings.h"

#include <QHash>
#include <QString>

#include <memory>
#include <mutex>
#include <vector>

namespace corvina {

// What became of a picture whose bytes were already saved.
enum class CopyAction {
    None,    // no saved file holds its bytes
    Kept,    // written all the same (save, or link where no link could be made)
    Skipped, // not written: its bytes stay in the original only
    Linked,  // a hard link to the original
};

struct CopyResult {
    CopyAction action = CopyAction::None;
    QString original; // the saved file with the same bytes (absolute path)
};

class SavedCopies final {
public:
    // Without a ledger: only the files added are known.
    explicit SavedCopies(DuplicateMode mode);
    // The ledger's saved pictures below root (absolute, ending in '/') are
    // known too; the ledger outlives this object.
    SavedCopies(DuplicateMode mode, const Ledger& ledger, QString root);
    ~SavedCopies();
    DuplicateMode mode() const { return m_mode; }

    // A saved file (absolute path) and its print.
    void add(const ContentPrint& print, const QString& path);
    // The saved file other than target that holds the same bytes as the file
    // at bytesAt, whose print is given: candidates by print (the run's own
    // files first, then the ledger's, at most kCandidates in all), each
    // confirmed byte for byte; empty when there is none.
    QString findCopy(const ContentPrint& print, const QString& bytesAt, const QString& target) const;

    // What to do with a picture written whole into temporaryPath, before it
    // is put under target (HttpRequest::beforeSave): a copy of a saved file
    // is kept (save), dropped (skip) or linked at target and dropped (link;
    // kept when the file system cannot link). result says which.
    SaveChoice settle(const ContentPrint& print, const QString& temporaryPath, const QString& target,
                      CopyResult& result) const;

    // Ends the ledger read the look-ups share (see PrintLookup::release):
    // when a pool is done, before the ledger empties its log.
    void pauseLookups() const;

    // Files with one print compared with a new picture at most: a print
    // shared by more files than this is a picture saved over and over, and
    // the first few that are still there hold its bytes.
    static constexpr int kCandidates = 8;

private:
    const DuplicateMode m_mode;
    const QString m_root;
    // The candidates of one print among the run's own files, newest first.
    bool sameBytesIn(const std::vector<QString>& candidates, const ContentPrint& print, const QString& bytesAt,
                     const QString& own, QString& found) const;

    mutable std::mutex m_mutex;
    // ContentPrint::key() -> the run's own files of that print, newest first,
    // at most kCandidates (a print saved more often than that is compared
    // with the newest few).
    QHash<QByteArray, std::vector<QString>> m_files;
    mutable std::mutex m_lookupMutex;
    std::unique_ptr<PrintLookup> m_lookup; // guarded by m_lookupMutex; null without a ledger
};

// Whether candidate is a plain file of size bytes holding the same bytes as
// the file at bytesAt.
bool SameBytesAs(const QString& candidate, qint64 size, const QString& bytesAt);

// Puts a hard link to original at target, replacing a file there (made
// beside and renamed over, so target is never missing); false, with target
// as it was, when the file system cannot link them.
bool LinkOver(const QString& original, const QString& target);

} // namespace corvina
