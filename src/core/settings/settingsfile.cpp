#include "settings/settingsfile.h"

#include "text/wholefile.h"

#include <QFile>
#include <QLoggingCategory>

#include <algorithm>
#include <cstring>

namespace corvina {

namespace {

Q_LOGGING_CATEGORY(lcSettings, "corvina.settings", QtWarningMsg)

// First-start defaults, applied only when no settings file could be opened.
constexpr int kSiteLargePictures = 7; // wants file-time ordering and large pictures
constexpr int kSiteNumberNames = 8;   // names pictures by number
constexpr int kSitesOrdered[] = {11, 16};

constexpr std::uint16_t kDefaultThreads = DownloadOptions{}.threads;
constexpr std::uint16_t kMaxThreads = DownloadOptions::kMaxThreads;
constexpr std::uint16_t kDefaultTimeout = DownloadOptions{}.timeout.count();
constexpr std::uint16_t kMinTimeout = DownloadOptions::kMinTimeout.count();

void warn(const char* what, const QString& path, const QString& why)
{
    qCWarning(lcSettings, "%s %s: %s", what, qUtf8Printable(path), qUtf8Printable(why));
}

void repairDownloadParams(DownloadParams& params)
{
    params = RepairedDownloadParams(params);
}

void applyFirstStartDefaults(SettingsFile& settings)
{
    settings.sites[kSiteLargePictures].wFlags |=
        static_cast<std::uint16_t>((Option::FixOrder | Option::LargePictures).toInt());
    settings.sites[kSiteNumberNames].nNameSource = static_cast<std::uint8_t>(NameSource::Number);
    for (const int site : kSitesOrdered)
        settings.sites[site].wFlags |= static_cast<std::uint16_t>(Option::FixOrder);
}

char16_t (*historyOf(SettingsFile& settings, int kind))[kHistorySlot]
{
    switch (kind) {
    case kAddressHistory:
        return settings.szAddressHistory;
    case kFolderHistory:
        return settings.szFolderHistory;
    default:
        return nullptr;
    }
}

const char16_t (*historyOf(const SettingsFile& settings, int kind))[kHistorySlot]
{
    return historyOf(const_cast<SettingsFile&>(settings), kind);
}

} // namespace

DownloadParams RepairedDownloadParams(DownloadParams params)
{
    if (params.wThreads == 0 || params.wThreads > kMaxThreads)
        params.wThreads = kDefaultThreads;
    if (params.wTimeout < kMinTimeout)
        params.wTimeout = kDefaultTimeout;
    return params;
}

QString SlotText(const char16_t* slot, int slotUnits)
{
    int length = 0;
    while (length < slotUnits && slot[length] != 0)
        ++length;
    return QString::fromUtf16(slot, length);
}

void SetSlotText(char16_t* slot, int slotUnits, const QString& text)
{
    if (slotUnits <= 0)
        return;
    qsizetype length = std::min<qsizetype>(text.size(), slotUnits - 1);
    // Never leave half a surrogate pair at the cut.
    if (length > 0 && length < text.size() && text.at(length - 1).isHighSurrogate())
        --length;
    std::memcpy(slot, text.utf16(), static_cast<std::size_t>(length) * sizeof(char16_t));
    std::fill(slot + length, slot + slotUnits, char16_t{0});
}

bool LoadSettings(SettingsFile& settings, const QString& path)
{
    std::memset(&settings, 0, sizeof settings);

    QFile file(path);
    const bool opened = file.open(QIODevice::ReadOnly);
    if (opened) {
        // A shorter file leaves the tail zero; bytes past the block are ignored.
        char* dest = reinterpret_cast<char*>(&settings);
        qint64 got = 0;
        while (got < kSettingsFileSize) {
            const qint64 n = file.read(dest + got, kSettingsFileSize - got);
            if (n <= 0) {
                if (n < 0)
                    warn("cannot read all of", path, file.errorString());
                break;
            }
            got += n;
        }
    } else if (file.exists()) {
        // A missing file is the normal first start; anything else is worth a line.
        warn("cannot open", path, file.errorString());
    }

    for (DownloadParams& params : settings.download)
        repairDownloadParams(params);
    if (!opened)
        applyFirstStartDefaults(settings);
    return opened;
}

bool SaveSettings(const SettingsFile& settings, const QString& path)
{
    // The block goes to a new file beside the old one, which is renamed over
    // it only when every byte was written: the old settings survive a crash
    // or a full disk.
    QString error;
    if (!WriteWholeFile(path, QByteArray(reinterpret_cast<const char*>(&settings), kSettingsFileSize), &error)) {
        warn("cannot write", path, error);
        return false;
    }
    return true;
}

bool AddToHistory(int kind, SettingsFile& settings, const QString& text)
{
    // Empty texts never enter: once the list is full an empty text matches
    // no entry and would push the oldest real one out for nothing.
    if (text.isEmpty() || text.size() >= kHistorySlot)
        return false;
    char16_t(*entries)[kHistorySlot] = historyOf(settings, kind);
    if (!entries)
        return false;
    for (int i = 0; i < kHistoryEntries; ++i) {
        if (SlotText(entries[i]).compare(text, Qt::CaseInsensitive) == 0)
            return false;
    }
    std::memmove(entries[1], entries[0], sizeof(entries[0]) * (kHistoryEntries - 1));
    SetSlotText(entries[0], text);
    return true;
}

QStringList HistoryEntries(const SettingsFile& settings, int kind)
{
    QStringList result;
    const char16_t(*entries)[kHistorySlot] = historyOf(settings, kind);
    if (!entries)
        return result;
    for (int i = 0; i < kHistoryEntries; ++i) {
        if (entries[i][0] != 0)
            result.append(SlotText(entries[i]));
    }
    return result;
}

} // namespace corvina
