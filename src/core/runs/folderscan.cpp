/*
 * Compares the pictures an album lists with the files on disk and brings the ledger into line. The
 * ledger's records are read once up front and settle the file names, then each picture takes one
 * path: missing, already known, or hashed and recorded. The counts add to a report the caller
 * carries from album to album.
 */
#include "runs/folderscan.h"

#include "download/missingpictures.h"
#include "ledger/ownerledger.h"
#include "net/contentprint.h"
#include "state/userinterface.h"

#include <QFileInfo>

namespace corvina {

void ScanAlbum(Ledger& ledger, UserInterface& ui, DownloadJob job, const ScanPlace& place, const QString& title,
               int listed, ScanReport& report, const std::function<bool()>& stop)
{
    const QHash<QString, PictureRecord> known = ledger.pictures(place.key);
    // Gives the job the names the ledger recorded for the pictures it knows.
    PlanMissingFetch(job, known);
    ledger.recordAlbum(place.key, title, listed);
    report.listed += job.size();
    for (int i = 0; i < job.size(); ++i) {
        // An empty stop never ends the loop. After a break, listed still counts the whole job.
        if (stop && stop())
            break;
        const PictureItem item = job.item(i);
        const QString path = job.folder + item.fileName;
        const auto record = known.constFind(item.url);
        const bool recordedSaved = record != known.constEnd() && record->state == PictureState::Saved;
        const QFileInfo file(path);
        ui.statusChanged(StatusLine::Progress, QStringLiteral("已核对%1/%2张").arg(i + 1).arg(job.size()));
        if (!file.isFile()) {
            if (recordedSaved && !SavedBytesThere(*record, path))
                report.gone << path;
            // Only an address without a record is entered, so an earlier saved or failed state is
            // not overwritten.
            if (record == known.constEnd()) {
                // Known from now on, as a picture not yet downloaded: missing.
                PictureRecord listedOnly;
                listedOnly.address = item.url;
                listedOnly.root = place.root;
                listedOnly.file = place.folder + item.fileName;
                ledger.recordListed(place.key, listedOnly);
            }
            continue;
        }
        ++report.found;
        // Equal size plus a stored hash is enough here; the file is not read again.
        if (recordedSaved && record->size == file.size() && !record->hash.isEmpty()) {
            ++report.known;
            continue;
        }
        // With 5000 recorded and 4800 on disk, the path is reported, then the file is hashed and
        // recorded with its new size.
        if (recordedSaved && record->size >= 0 && record->size != file.size())
            report.differ << path;
        const ContentPrint print = PrintOfFile(path);
        if (!print.isValid())
            continue; // unreadable now: left for a later scan
        PictureRecord saved;
        saved.address = item.url;
        saved.root = place.root;
        saved.file = place.folder + item.fileName;
        saved.size = print.size;
        saved.state = PictureState::Saved;
        saved.hash = print.hashText();
        ledger.recordOutcome(place.key, saved);
        ++report.recorded;
    }
    // Also reached after a stop, since break leaves only the loop.
    ledger.checkpoint();
}

} // namespace corvina
