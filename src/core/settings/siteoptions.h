#pragma once

// A site's settings as the rest of the program sees them: what a download
// fetches at once and keeps, how pictures and album folders are named, and
// the check items of the options menu. Only the settings code knows how
// "soft.dat" lays them out (settingsfile.h); the store (settingsstore.h)
// hands these values out and takes them back.

#include <QFlags>
#include <QString>

#include <chrono>
#include <cstdint>
#include <optional>

namespace corvina {

// The settings file keeps a record of each kind for this many sites; the
// program serves one of them.
inline constexpr int kSiteCount = 24;
inline constexpr int kCurrentSite = 2;

// The download parameters of a site ("下载参数设置"), as stored: a record a
// cancelled dialog left behind may hold values no run takes (see
// RepairedDownloadOptions).
struct DownloadOptions {
    static constexpr int kMaxThreads = 15;
    static constexpr std::chrono::seconds kMinTimeout{10};

    int minSizeKiB = 0;               // smallest picture kept
    int maxSizeKiB = 0;               // largest picture kept; 0: no limit
    int threads = 5;                  // pictures fetched at once, 1..kMaxThreads
    std::chrono::seconds timeout{30}; // a picture that sends no byte this long fails

    bool operator==(const DownloadOptions&) const = default;
};

// The options as a run takes them: a thread count of 0 or above 15 becomes
// 5, a time-out below 10 seconds becomes 30 seconds.
DownloadOptions RepairedDownloadOptions(DownloadOptions options);

// What a picture's file name is made of.
enum class NameSource { Description, Number, Address };
// Whether each album gets a folder named after it.
enum class FolderNaming { AlbumTitle, NoFolder };

// The naming settings of a site ("文件名设置"). Texts are kept to
// kMaxNamingText UTF-16 units when stored.
struct NamingOptions {
    static constexpr int kMaxNamingText = 39;

    QString filePrefix;
    QString fileSuffix;
    QString replaceFrom; // "a|b": each part replaced by the same part of replaceTo
    QString replaceTo;
    QString folderPrefix;
    QString folderSuffix;
    // None: the file holds a value no choice stands for; such a record
    // names pictures by number and gives albums no folder of their own.
    std::optional<NameSource> nameSource = NameSource::Description;
    std::optional<FolderNaming> folderNaming = FolderNaming::AlbumTitle;

    NameSource effectiveNameSource() const { return nameSource.value_or(NameSource::Number); }
    FolderNaming effectiveFolderNaming() const { return folderNaming.value_or(FolderNaming::NoFolder); }

    bool operator==(const NamingOptions&) const = default;
};

// The check items of the options menu, each on or off for a site. Bits no
// item owns travel along unchanged.
enum class Option : std::uint16_t {
    FixFormats = 0x0001,    // correct extensions from the content after a run
    FixOrder = 0x0002,      // file times one minute apart in list order
    WriteNames = 0x0004,    // also write the pictures' descriptions
    ListOnly = 0x0008,      // only write a download list
    OpenFolder = 0x0010,    // open the save folder when the run ends
    ShopMainOnly = 0x0020,  // other site only
    SkipPrevious = 0x0040,  // stop at the first picture of the previous download
    LargePictures = 0x0080, // other site only
    ShopDescOnly = 0x0100,  // other site only
};
Q_DECLARE_FLAGS(Options, Option)
Q_DECLARE_OPERATORS_FOR_FLAGS(Options)

} // namespace corvina
