#pragma once

// Taking a folder filled before the ledger existed (or by another copy of
// the program) into the ledger: for each listed picture of an album, the
// file its name points at is hashed and recorded as saved, so that status
// and the fetch of what is missing treat it as a picture the program
// saved. Only reads the pictures; the ledger is the only thing written.
// Runs on the download run's thread in place of the album's download.

#include "download/downloadjob.h"
#include "ledger/ledger.h"

#include <QStringList>

#include <functional>

namespace corvina {

class UserInterface;

// What a scan found, added up over its albums.
struct ScanReport {
    int listed = 0;     // pictures the photo lists gave
    int found = 0;      // of them, with a file on disk
    int recorded = 0;   // files hashed and recorded as saved now
    int known = 0;      // files the ledger already knew saved with their size and print
    QStringList differ; // files whose size is not the one the ledger recorded for them
    QStringList gone;   // pictures recorded saved whose file (and original) is gone
};

// Where the album's files are recorded: the ledger key, the save path
// (absolute, ends with '/') and the album folder below it.
struct ScanPlace {
    AlbumKey key;
    QString root;
    QString folder;
};

// Scans the album whose pictures the job lists (named by the naming
// settings, in the job's folder): the ledger's recorded names win, as for a
// fetch of what is missing. Progress goes to the progress line; stop, asked
// between files, ends the album early (what was recorded stays: a later
// scan goes on from there, skipping files it already knows).
void ScanAlbum(Ledger& ledger, UserInterface& ui, DownloadJob job, const ScanPlace& place, const QString& title,
               int listed, ScanReport& report, const std::function<bool()>& stop);

} // namespace corvina
