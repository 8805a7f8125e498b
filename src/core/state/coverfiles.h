#pragma once

// The cover files of the preview, and the record of which files of the
// program folder's "tmp/" this program wrote there.
//
// "tmp/" is a folder the user can see and use: a file in it that the
// program did not write stays, whatever its name ("3.jpg" included). So
// every cover file is first written into the record "tmp/.covers-written"
// and only then saved, and an album list run removes exactly the files the
// record names. A cover whose usual name "<index>.jpg" is taken by a file
// of the user's goes to "<index>-<n>.jpg" instead. The record survives a
// restart: the covers of a crashed run go at the next album list run.
//
// One CoverFiles per program folder, owned by Services: it remembers the
// record between claims (and, on Linux, keeps it open for appending while
// a fill claims names), so the preview's cover fetchers do not read a record
// of thousands of names for every cover. Any thread: the fetchers claim
// names while an album list run may remove the files; the object's mutex
// keeps the record whole between them. Two objects of one folder (two
// front ends in one process, another instance of the program) share
// nothing but the record on disk, which each reads again once another has
// changed it.

#include <QString>

#include <memory>
#include <mutex>

namespace corvina {

// The record's file name inside "tmp/".
inline constexpr char kCoverRecordName[] = ".covers-written";

class CoverFiles final {
public:
    // appFolder: the program folder, ending with a separator.
    explicit CoverFiles(const QString& appFolder);
    ~CoverFiles();
    CoverFiles(const CoverFiles&) = delete;
    CoverFiles& operator=(const CoverFiles&) = delete;

    // Claims the file for the cover of an album: a name of "<app folder>tmp/"
    // this program wrote before or that is free, entered into the record
    // before it is returned. Empty when no name can be claimed (the record
    // cannot be written, or its name is taken by a file of the user's): the
    // cover is then not saved. Creates "tmp/" when it is missing.
    QString claim(int albumIndex);

    // Closes the record, which stays open for appending while a fill claims
    // names. Called when a fill ends.
    void release();

    // Removes the files the record names, and the record; nothing else in
    // "tmp/". A file that cannot be removed stays in the record for the next
    // time. Called when an album list run starts: the album indices of the last
    // list now name other albums.
    void removeAll();

private:
    struct Known;
    const QString m_appFolder;
    std::mutex m_mutex; // guards m_known and the record's file
    std::unique_ptr<Known> m_known;
};

} // namespace corvina
