#pragma once

// A look at the bytes of the saved pictures (status --verify): every saved
// file of the chosen albums is read again and its fingerprint compared
// with the one recorded when it was saved, so that a picture the user
// changed at its size (a byte flipped, a rotation that kept the size) is
// found. What it finds is kept in the ledger (PictureRecord::changed), so
// that status, the window's "本地" column and every run then treat such a
// file as the user's. Reads at disk speed, in the calling thread.

#include "ledger/ledger.h"
#include "state/albumlist.h"
#include "state/albumowner.h"
#include "state/userinterface.h"

#include <QString>

#include <functional>

namespace corvina {

struct VerifyReport {
    int read = 0;       // files read whole
    int changed = 0;    // of them, bytes other than recorded (found now)
    int unreadable = 0; // files there with their size that could not be read
    qint64 bytes = 0;   // bytes read
};

// Reads every saved picture of the albums of the list that the ledger knows
// (below rootOverride when given, see EvaluateAlbum), a copy's original for
// a copy saved without a file of its own; a file not there with its size is
// left to the status. Tells the progress line "已核对N/M张" as it goes;
// stop, when it returns true, ends the look early. Records each verdict
// that differs from the ledger's and flushes before it returns.
// The records are read from ledger and the verdicts written through writer
// (the same ledger, or one opened for writing beside a reading one).
VerifyReport VerifySavedFiles(const Ledger& ledger, Ledger& writer, const AlbumList& albums, const AlbumOwner& owner,
                              const QString& rootOverride, UserInterface& ui, const std::function<bool()>& stop = {});

} // namespace corvina
