#pragma once

// Where the copies are: the saved pictures that hold the same bytes, in
// groups, for corvina-cli duplicates. The ledger's prints find the
// candidates without reading a file; each group is then confirmed on disk
// (files still there with their size, equal byte for byte), so what is
// printed is exactly the identical files.

#include "ledger/ledger.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace corvina {

struct DuplicateGroup {
    qint64 size = 0;
    QStringList files; // absolute paths, two or more, in the ledger's order
};

// The groups below root (a save path ending in '/'; every save path when
// empty), largest pictures first. A skipped copy has no file of its own
// and is not among the files; a hard link is a file of its own name.
std::vector<DuplicateGroup> FindDuplicateGroups(const Ledger& ledger, const QString& root);

} // namespace corvina
