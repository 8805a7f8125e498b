#include "download/missingpictures.h"

#include "ledger/ownerledger.h"

#include "text/diskname.h"
#include "text/pathguard.h"
#include "text/safefilename.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <optional>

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

namespace {

// What a plan does with a picture the ledger recorded.
enum class Verdict { Fetch, Present, ChangedLeft, Repair, DeletedLeft, DeletedFetch };

Verdict Judge(const PictureRecord& record, const QString& path, const FetchRules& rules)
{
    if (record.state == PictureState::Filtered)
        return rules.missingOnly ? Verdict::Present : Verdict::Fetch;
    if (record.state != PictureState::Saved)
        return Verdict::Fetch;
    switch (SavedFileState(record, path)) {
    case SavedFile::There:
        return rules.missingOnly ? Verdict::Present : Verdict::Fetch;
    case SavedFile::Changed:
        return rules.repair ? Verdict::Repair : Verdict::ChangedLeft;
    case SavedFile::Deleted:
        return rules.keepDeleted ? Verdict::DeletedLeft : Verdict::DeletedFetch;
    case SavedFile::Unreachable:
    default:
        return Verdict::Fetch;
    }
}

// Adds the picture at position i of job to the plan as its verdict says.
void Take(MissingPlan& plan, const DownloadJob& job, int i, Verdict verdict)
{
    switch (verdict) {
    case Verdict::Present:
        ++plan.present;
        return;
    case Verdict::ChangedLeft:
        ++plan.changedLeft;
        plan.userFiles.push_back(i);
        return;
    case Verdict::DeletedLeft:
        ++plan.deletedLeft;
        return;
    case Verdict::Repair:
        plan.repairs.push_back(plan.fetch.size());
        break;
    case Verdict::DeletedFetch:
        ++plan.deletedFetched;
        break;
    case Verdict::Fetch:
        break;
    }
    plan.fetch.append(job.item(i));
    plan.origin.push_back(i);
}

} // namespace

MissingPlan PlanMissingFetch(DownloadJob& job, const QHash<QString, PictureRecord>& known, FetchRules rules)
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
    std::vector<Verdict> verdicts;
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
        Verdict verdict = Verdict::Fetch;
        if (record != known.constEnd() && item.fileName == recordedName)
            verdict = Judge(*record, job.folder + item.fileName, rules);
        verdicts.push_back(verdict);
        renamed.append(item);
    }
    job = std::move(renamed);

    MissingPlan plan;
    plan.fetch.reset(job.folder);
    plan.fetch.folder = job.folder;
    for (int i = 0; i < job.size(); ++i)
        Take(plan, job, i, verdicts[static_cast<std::size_t>(i)]);
    return plan;
}

namespace {

// The names in folder, case-folded as the disk compares them; none when it
// cannot be read (a missing folder, a drive that is gone).
std::optional<QSet<QString>> FoldedNamesIn(const QString& folder)
{
    QDir dir(folder);
    if (!dir.exists())
        return std::nullopt;
    QSet<QString> names;
    for (const QString& name : dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        names.insert(Folded(name));
    return names;
}

} // namespace

MissingPlan PlanFullFetch(const DownloadJob& job, const QHash<QString, PictureRecord>& known, bool repair)
{
    // The album folder's names, read once when a record may be looked at:
    // a recorded picture whose name is not there (a fresh folder, another
    // save path) is fetched without a look at its file.
    std::optional<QSet<QString>> present;
    if (!known.isEmpty())
        present = FoldedNamesIn(job.folder);
    MissingPlan plan;
    plan.fetch.reset(job.folder);
    plan.fetch.folder = job.folder;
    plan.fetch.descriptionFile = job.descriptionFile;
    plan.fetch.descriptions = job.descriptions;
    plan.fetch.marker = job.marker;
    const FetchRules rules{false, false, repair};
    for (int i = 0; i < job.size(); ++i) {
        const PictureItem item = job.item(i);
        Verdict verdict = Verdict::Fetch;
        // Only a record of the file this picture is written to: a name the
        // settings give anew is a file of its own.
        // A skipped copy's bytes are elsewhere: looked at always.
        if (const auto record = known.constFind(item.url);
            record != known.constEnd() && SameDiskName(FileNameOf(record->file), item.fileName) &&
            (!present || present->contains(Folded(item.fileName)) || !record->copyOf.isEmpty()))
            verdict = Judge(*record, job.folder + item.fileName, rules);
        if (verdict == Verdict::DeletedFetch)
            verdict = Verdict::Fetch; // the whole album was asked for
        Take(plan, job, i, verdict);
    }
    return plan;
}

QString ReplacedFileName(const QString& folder, const QString& name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString base = dot > 0 ? name.left(dot) : name;
    const QString extension = dot > 0 ? name.mid(dot) : QString();
    for (int n = 1;; ++n) {
        const QString tail = (n == 1 ? QStringLiteral(" (修改前)") : QStringLiteral(" (修改前 %1)").arg(n)) + extension;
        const int room = 255 - static_cast<int>(tail.toUtf8().size());
        const QString candidate = FittingPrefix(base, room).toString() + tail;
        if (!QFileInfo(folder + candidate).exists() && !QFileInfo(folder + candidate).isSymLink())
            return candidate;
    }
}

} // namespace corvina
