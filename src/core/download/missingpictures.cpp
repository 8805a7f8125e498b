#include "download/missingpictures.h"

#include "ledger/albumstatus.h"

#include "text/diskname.h"
#include "text/pathguard.h"
#include "text/safefilename.h"

#include <QFileInfo>
#include <QSet>

namespace corvina {

namespace {

QString FileNameOf(const QString& path)
{
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

QString Folded(const QString& name)
{
    return DiskNameKey(name);
}

// name, or "base(n)" + extension with the lowest n that is not taken.
QString FreeName(const QString& name, const QSet<QString>& taken)
{
    if (!taken.contains(Folded(name)))
        return name;
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString base = dot > 0 ? name.left(dot) : name;
    const QString extension = dot > 0 ? name.mid(dot) : QString();
    for (int n = 1;; ++n) {
        const QString tail = QStringLiteral("(%1)").arg(n) + extension;
        const qsizetype room = kMaxNameLength - NameLength(tail);
        const QString candidate = FittingPrefix(base, room).toString() + tail;
        if (!taken.contains(Folded(candidate)))
            return candidate;
    }
}

} // namespace

MissingPlan PlanMissingFetch(DownloadJob& job, const QHash<QString, PictureRecord>& known)
{
    // Every recorded name of the album is kept free for its own picture,
    // even of pictures the service no longer lists: their files stay.
    QSet<QString> recorded;
    for (const PictureRecord& record : known) {
        const QString name = FileNameOf(record.file);
        if (IsPlainName(name))
            recorded.insert(Folded(name));
    }

    DownloadJob renamed;
    renamed.reset(job.folder);
    renamed.folder = job.folder;
    renamed.descriptionFile = job.descriptionFile;
    renamed.descriptions = job.descriptions;
    QSet<QString> used;
    std::vector<bool> present;
    for (int i = 0; i < job.size(); ++i) {
        PictureItem item = job.item(i);
        const auto record = known.constFind(item.url);
        const QString recordedName = record == known.constEnd() ? QString() : FileNameOf(record->file);
        if (!recordedName.isEmpty() && IsPlainName(recordedName) && !used.contains(Folded(recordedName))) {
            item.fileName = recordedName;
        } else {
            QSet<QString> taken = used;
            taken.unite(recorded);
            item.fileName = FreeName(item.fileName, taken);
        }
        used.insert(Folded(item.fileName));
        bool there = false;
        if (record != known.constEnd() && item.fileName == recordedName) {
            there = record->state == PictureState::Filtered ||
                    (record->state == PictureState::Saved && SavedBytesThere(*record, job.folder + item.fileName));
        }
        present.push_back(there);
        renamed.append(item);
    }
    job = std::move(renamed);

    MissingPlan plan;
    plan.fetch.reset(job.folder);
    plan.fetch.folder = job.folder;
    for (int i = 0; i < job.size(); ++i) {
        if (present[static_cast<std::size_t>(i)]) {
            ++plan.present;
            continue;
        }
        plan.fetch.append(job.item(i));
        plan.origin.push_back(i);
    }
    return plan;
}

MissingPlan PlanFullFetch(const DownloadJob& job)
{
    MissingPlan plan;
    plan.fetch = job;
    plan.origin.resize(static_cast<std::size_t>(job.size()));
    for (int i = 0; i < job.size(); ++i)
        plan.origin[static_cast<std::size_t>(i)] = i;
    return plan;
}

} // namespace corvina
