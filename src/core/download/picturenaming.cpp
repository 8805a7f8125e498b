#include "download/picturenaming.h"

#include "download/outputfiles.h"
#include "text/diskname.h"
#include "text/pathguard.h"
#include "text/safefilename.h"
#include "text/textops.h"

#include <QDir>

#include <mutex>
#include <utility>
#include <vector>

namespace corvina {

namespace {

// Room that a name leaves for its folder, in UTF-16 units.
constexpr int kPathUnits = 250;

using EscapeCodes = std::vector<std::pair<QString, QString>>;

void ReplaceEscapeCodes(QString& name, const EscapeCodes& codes)
{
    for (const auto& [code, value] : codes)
        name.replace(code, value);
}

// Keeps at most units UTF-16 units, never splitting a surrogate pair.
QString LeftUnits(const QString& text, qsizetype units)
{
    if (units <= 0)
        return {};
    if (text.size() <= units)
        return text;
    if (text.at(units - 1).isHighSurrogate())
        --units;
    return text.left(units);
}

// base + tail + extension, with base cut so the whole fits one file name.
QString FitName(const QString& base, const QString& tail, const QString& extension)
{
    const qsizetype reserved = NameLength(tail + extension);
    return FittingPrefix(base, kMaxNameLength - reserved).toString() + tail + extension;
}

QString BaseName(NameSource source, const QString& url, const QString& description, const QString& title,
                 const QString& number)
{
    switch (source) {
    case NameSource::Description: {
        // The description is only ever a name: a full path in it is cleaned
        // like any other text, so no picture is written outside its album.
        QString name = description;
        MakeSafeFileName(name, 0, false);
        return name.isEmpty() ? title : name;
    }
    case NameSource::Address: {
        const qsizetype slash = url.lastIndexOf(QLatin1Char('/'));
        if (slash >= 1)
            return url.mid(slash + 1);
        return number;
    }
    case NameSource::Number:
        break;
    }
    return number;
}

} // namespace

QString AlbumFolderName(const NamingOptions& naming, const AlbumRecord& album)
{
    QString name = naming.effectiveFolderNaming() == FolderNaming::AlbumTitle ? album.title : QString();
    name = naming.folderPrefix + name + naming.folderSuffix;
    const int position = album.index + 1;
    ReplaceEscapeCodes(name, {{QStringLiteral("?1"), album.title},
                              {QStringLiteral("?3"), QString::number(position)},
                              {QStringLiteral("?9"), QStringLiteral("%1").arg(position, 4, 10, QLatin1Char('0'))}});
    MakeSafeFileName(name, 0, false);
    return FitFileName(name);
}

namespace {

// The picture's name before the folder length and the extension are known:
// base name, prefix and suffix, escape codes and the replace list, cleaned.
QString PictureName(const NamingContext& naming, const QString& url, const QString& description, const QString& number)
{
    const NamingOptions& settings = naming.settings;
    const AlbumRecord& album = naming.album;
    const QString& title = album.title;
    const int position = album.index + 1;

    QString name = BaseName(settings.effectiveNameSource(), url, description, title, number);
    name = settings.filePrefix + name + settings.fileSuffix;
    ReplaceEscapeCodes(name, {
                                 {QStringLiteral("?1"), title},
                                 {QStringLiteral("?2"), number},
                                 {QStringLiteral("?3"), QString::number(position)},
                                 // The service gives no value for these two: no parser
                                 // sets them, so both insert 0.
                                 {QStringLiteral("?4"), QString::number(album.spareA)},
                                 {QStringLiteral("?5"), QString::number(album.spareB)},
                                 {QStringLiteral("?6"), QString::number(naming.chosenAlbums)},
                                 {QStringLiteral("?7"), QString::number(naming.listedAlbums)},
                                 {QStringLiteral("?8"), naming.ownerFolder},
                                 {QStringLiteral("?9"), QStringLiteral("%1").arg(position, 4, 10, QLatin1Char('0'))},
                             });
    ReplaceList(name, settings.replaceFrom, settings.replaceTo);
    MakeSafeFileName(name, kNoNameIndex, true);
    return name;
}

// At the album's first picture: adds the album folder to job.folder,
// creates it and reads its download marker. False when the folder name is
// refused; the listing of the album then ends.
bool OpenAlbumFolder(NamingContext& naming, DownloadJob& job)
{
    const QString folderName =
        naming.albumFolder ? *naming.albumFolder : AlbumFolderName(naming.settings, naming.album);
    if (!folderName.isEmpty() && !IsPlainName(folderName)) {
        // Said once: the listing of this album ends here.
        if (naming.ui)
            naming.ui->messageBox(QStringLiteral("拒绝使用相册文件夹名：%1").arg(folderName), QString(),
                                  MsgButtons::Ok);
        naming.albumStopped = true;
        return false;
    }
    if (!folderName.isEmpty())
        job.folder += folderName + QLatin1Char('/');
    // One level only; an error (the folder exists, the parent is
    // missing) is ignored: the downloads into it fail later.
    QDir().mkdir(job.folder);
    job.marker = ReadDownloadMarker(job.folder);
    return true;
}

// Takes a picture extension off name and returns it; ".jpg" when name
// ends in none.
QString TakeExtension(QString& name)
{
    if (!IsPictureExtension(name))
        return QStringLiteral(".jpg");
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString extension = name.mid(dot);
    name.truncate(dot);
    return extension;
}

// name + extension, or "name(n)" + extension with the lowest free n when
// the job already holds that file name.
QString UniqueFileName(DownloadJob& job, const QString& name, const QString& extension)
{
    QString fileName = FitName(name, QString(), extension);
    if (job.size() == 0 || !job.containsFileName(fileName))
        return fileName;
    // The job remembers where the search for this name ended, so equal
    // names cost no rescans.
    const QString key = name + QChar(u'\0') + extension;
    std::uint32_t counter = job.counterHint(key);
    for (;; ++counter) {
        fileName = FitName(name, QStringLiteral("(%1)").arg(counter), extension);
        if (!job.containsFileName(fileName))
            break;
    }
    job.setCounterHint(key, counter + 1);
    return fileName;
}

// With the "skip previous" option: the picture is the one the album
// folder's download marker names, where an earlier download began. An
// empty marker (no previous download, or an unreadable marker file)
// matches no picture, not even one whose address came out empty.
bool ReachedPreviousDownload(const DownloadJob& job, Options options, const QString& url)
{
    return options.testFlag(Option::SkipPrevious) && !job.listWhole && !job.marker.isEmpty() && url == job.marker;
}

} // namespace

void AddPicture(NamingContext& naming, DownloadJob& job, const QString& url, const QString& description,
                const QString& headers)
{
    const int count = job.size();

    QString name = PictureName(naming, url, description, QString::number(count + 1));
    if (count == 0 && !OpenAlbumFolder(naming, job))
        return;

    name = LeftUnits(name, kPathUnits - job.folder.size());
    const QString extension = TakeExtension(name);
    // A folder path that leaves no room would give every picture the bare
    // extension as its name, a hidden file: the picture's number stands in.
    if (name.isEmpty())
        name = QString::number(count + 1);
    const QString fileName = UniqueFileName(job, name, extension);
    if (!IsPlainName(fileName))
        return; // a last guard: cleaning leaves only plain names

    if (ReachedPreviousDownload(job, naming.options, url)) {
        naming.albumStopped = true;
        return;
    }

    job.append({url, fileName, headers});
    if (naming.ui)
        naming.ui->statusChanged(StatusLine::Progress, QStringLiteral("已获取到%1张图片信息").arg(job.size()));

    if (naming.options.testFlag(Option::WriteNames)) {
        job.descriptionFile = job.folder + naming.album.title + QStringLiteral(".txt");
        job.descriptions.append(description);
    }
}

int FindFileName(const DownloadJob& job, const QString& name)
{
    for (qsizetype i = 0; i < job.fileNames.size(); ++i) {
        const QString& listed = job.fileNames.at(i);
        if (SameDiskName(listed, name))
            return static_cast<int>(i);
    }
    return -1;
}

} // namespace corvina
