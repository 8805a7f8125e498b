// Both photo list walks with the picture naming over any list text, any
// album title and any naming settings: the album folder lies inside the
// save folder and every file name is one plain name inside it.

#include "download/downloadjob.h"
#include "fuzzsupport.h"
#include "net/cookiejar.h"
#include "service/photoparsers.h"
#include "settings/settingsfile.h"
#include "state/services.h"
#include "text/pathguard.h"

#include <QDir>
#include <QList>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace corvina;
    fuzz::Quiet();
    if (size < 2)
        return 0;
    fuzz::SilentUi ui;
    CookieJar cookies;
    Services services(fuzz::ServiceAppFolder(), cookies, &ui);
    PageContext page = fuzz::PrepareServices(services);

    // mode, naming byte, then title, file prefix, file suffix, folder prefix,
    // folder suffix, replace-from, replace-to, owner folder and the list
    // text, separated by NUL bytes.
    const std::uint8_t mode = data[0];
    const std::uint8_t naming = data[1];
    const QList<QByteArray> parts =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data + 2), static_cast<qsizetype>(size - 2)).split('\0');
    const auto part = [&](int i) { return QString::fromUtf8(parts.value(i)); };
    // Through the store, so the texts are cut as the settings file cuts them.
    NamingOptions settings;
    settings.filePrefix = part(1);
    settings.fileSuffix = part(2);
    settings.folderPrefix = part(3);
    settings.folderSuffix = part(4);
    settings.replaceFrom = part(5);
    settings.replaceTo = part(6);
    settings.nameSource = (naming & 3) == 3 ? std::nullopt : std::optional(static_cast<NameSource>(naming & 3));
    settings.folderNaming = static_cast<FolderNaming>((naming >> 2) & 1);
    services.settings().setNaming(services.siteIndex(), settings);
    services.settings().setOptions(services.siteIndex(), (naming & 0x10) ? Options(Option::WriteNames) : Options());

    const QString save = fuzz::ScratchFolder() + QStringLiteral("save/");
    QDir(save).removeRecursively();
    QDir().mkpath(save);

    AlbumRecord record;
    record.title = part(0);
    AlbumList albums;
    const int album = albums.append(record) - 1;
    NamingContext names;
    names.settings = services.settings().naming(services.siteIndex());
    names.options = services.settings().options(services.siteIndex());
    names.album = *albums.at(album);
    names.listedAlbums = 1;
    names.ownerFolder = part(7);
    names.ui = &ui;
    PhotoListing listing{page, names, QStringLiteral("demo")};
    DownloadJob job;
    job.reset(save);
    const QString list = part(8);
    if (mode & 1)
        WalkMainHostPhotoList(listing, job, list);
    else
        WalkMemberHostPhotoList(listing, job, list);

    FUZZ_CHECK(job.fileNames.size() == job.addresses.size());
    if (!job.isEmpty())
        FUZZ_CHECK(job.folder == save || IsInsideFolder(job.folder, save));
    for (const QString& name : std::as_const(job.fileNames)) {
        FUZZ_CHECK(IsPlainName(name));
        FUZZ_CHECK(IsInsideFolder(job.folder + name, save));
        FUZZ_CHECK(name.toUtf8().size() <= 255);
    }
    if (!job.descriptions.isEmpty())
        FUZZ_CHECK(IsInsideFolder(job.descriptionFile, save));
    // Nothing was written beside the save folder.
    FUZZ_CHECK(QDir(fuzz::ScratchFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).size() <=
               8);
    return 0;
}
