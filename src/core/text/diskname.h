#pragma once

// How a disk compares two names. NTFS, exFAT and FAT take names that differ
// only in case for one name, and a Linux user's USB drive or a folder a
// Windows machine later reads is such a disk: every name Corvina makes in
// one folder is made unique by this key, whatever disk the folder is on now.

#include <QString>
#include <QStringView>

namespace corvina {

// The name with full Unicode case folding: "Trip", "trip" and "TRIP" have
// one key, and so have "Straße" and "STRASSE", "ﬁle" and "FILE". Qt folds
// one character to one; upper-casing in between adds the foldings that grow
// a character into several (ß -> SS -> ss, ﬁ -> FI -> fi) and the ones an
// upcase table of a disk applies and simple folding does not (ı -> I -> i).
QString DiskNameKey(QStringView name);

// Whether a disk that compares names without case takes a and b for one name.
bool SameDiskName(QStringView a, QStringView b);

} // namespace corvina
