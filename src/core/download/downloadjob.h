#pragma once

// The picture list of one album: three parallel lists and the album folder.
// The download run owns one DownloadJob per album: it resets it before the
// album, AddPicture fills it on the run thread, and DownloadPool::start takes
// its own copy, so workers still finishing after a stop never share lists
// with the next album.

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <cstdint>

namespace corvina {

// One position of the three lists.
struct PictureItem {
    QString url;      // the address, optionally "addr\r\naltaddr"
    QString fileName; // relative to the album folder, always with an extension
    QString headers;  // extra request header lines; empty for this service
};

struct DownloadJob {
    // Entry: the picture address, optionally followed by CR LF and an
    // alternate address tried when the first one yields an empty body.
    QStringList addresses;
    // Target file name of each address: a single name inside folder.
    QStringList fileNames;
    // Either empty, or one header text per address.
    QStringList headers;
    // The album folder, ending in '/': the save folder until AddPicture
    // appends the album's own folder at the first picture.
    QString folder;
    // With the "write names" option: the description file's path and one
    // line per listed picture, written whole when the listing has ended.
    QString descriptionFile;
    QStringList descriptions;
    // The first address of the previous download into the album folder
    // (its download marker), read at the album's first picture; empty when
    // there was none.
    QString marker;
    // Every picture is listed, those before the marker's too (a folder scan).
    bool listWhole = false;

    int size() const { return static_cast<int>(addresses.size()); }
    bool isEmpty() const { return addresses.isEmpty(); }
    // The entry at index (empty texts outside the lists).
    PictureItem item(int index) const;
    void append(const PictureItem& item);
    // Empties the lists and sets the folder back to the save folder.
    void reset(const QString& saveFolder);

    // Whether a file name equal to name ignoring case is listed: the test
    // FindFileName makes, in constant time, so that an album of thousands
    // of equal descriptions is named in reasonable time. The case-folded
    // names are cached and rebuilt when the list was changed in another way.
    bool containsFileName(const QString& name) const;

    // Where the search for a free "(n)" of a name may start (1 when none
    // was made): names are only ever added to a job, so every counter below
    // the hint is taken. key identifies the name without its counter.
    std::uint32_t counterHint(const QString& key) const;
    void setCounterHint(const QString& key, std::uint32_t next);

private:
    // Brings the name cache up to date; false when it had to be rebuilt.
    bool syncNameCache() const;

    mutable QHash<QString, std::uint32_t> m_counterHints;
    mutable QSet<QString> m_foldedNames;
    mutable qsizetype m_foldedCount = 0;
    mutable QString m_foldedLast;
};

} // namespace corvina
