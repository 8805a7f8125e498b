#pragma once

// The persisted settings block "soft.dat": 19808 bytes, little-endian, no
// header. 24 per-site records of each kind (only site 2 is used; the others
// are read, repaired and written back unchanged) and two five-entry
// histories of UTF-16 texts. Only the settings code reads these records:
// the rest of the program gets the typed values of siteoptions.h from the
// store, which converts them (settingsstore.cpp).

#include "settings/siteoptions.h"

#include <QString>
#include <QStringList>

#include <bit>
#include <cstddef>
#include <cstdint>

namespace corvina {

static_assert(std::endian::native == std::endian::little, "soft.dat is stored in host order");

inline constexpr int kHistoryEntries = 5;
inline constexpr int kHistorySlot = 400; // UTF-16 units per history entry, terminator included
inline constexpr int kNameSlot = 40;     // UTF-16 units per naming text, terminator included
inline constexpr int kSettingsFileSize = 19808;

struct DownloadParams {
    std::uint16_t wMinSizeK; // smallest picture to keep, KiB
    std::uint16_t wMaxSizeK; // largest picture to keep, KiB; 0 = no limit
    std::uint16_t wThreads;  // 1..15 after repair
    std::uint16_t wTimeout;  // seconds, >= 10 after repair
};

struct SiteSettings {
    char16_t szFilePrefix[kNameSlot];
    char16_t szFileSuffix[kNameSlot];
    char16_t szReplaceFrom[kNameSlot];
    char16_t szReplaceTo[kNameSlot];
    char16_t szFolderPrefix[kNameSlot];
    char16_t szFolderSuffix[kNameSlot];
    std::uint16_t wFlags;     // Options, one bit per Option
    std::uint8_t nNameSource; // NameSource 0, 1, 2; other values act as Number
    std::uint8_t nFolderName; // FolderNaming 0, 1; other values act as NoFolder
};

struct SettingsFile {
    DownloadParams download[kSiteCount];
    SiteSettings sites[kSiteCount];
    char16_t szAddressHistory[kHistoryEntries][kHistorySlot];
    char16_t szFolderHistory[kHistoryEntries][kHistorySlot];
};

static_assert(sizeof(DownloadParams) == 8);
static_assert(offsetof(DownloadParams, wThreads) == 4);
static_assert(sizeof(SiteSettings) == 484);
static_assert(offsetof(SiteSettings, szFileSuffix) == 80);
static_assert(offsetof(SiteSettings, szReplaceFrom) == 160);
static_assert(offsetof(SiteSettings, szReplaceTo) == 240);
static_assert(offsetof(SiteSettings, szFolderPrefix) == 320);
static_assert(offsetof(SiteSettings, szFolderSuffix) == 400);
static_assert(offsetof(SiteSettings, wFlags) == 480);
static_assert(offsetof(SiteSettings, nNameSource) == 482);
static_assert(offsetof(SiteSettings, nFolderName) == 483);
static_assert(offsetof(SettingsFile, sites) == 192);
static_assert(offsetof(SettingsFile, szAddressHistory) == 11808);
static_assert(offsetof(SettingsFile, szFolderHistory) == 15808);
static_assert(sizeof(SettingsFile) == kSettingsFileSize);

// The parameters with the repairs loading applies: a thread count of 0 or
// above 15 becomes 5, a time-out below 10 seconds becomes 30.
DownloadParams RepairedDownloadParams(DownloadParams params);

enum HistoryKind : int { kAddressHistory = 0, kFolderHistory = 1 };

// Text of a zero-terminated slot (stops at the terminator or the slot's end).
QString SlotText(const char16_t* slot, int slotUnits);
// Stores text into a slot, cut to slotUnits - 1 units, zero-padded.
void SetSlotText(char16_t* slot, int slotUnits, const QString& text);

template <int N> QString SlotText(const char16_t (&slot)[N])
{
    return SlotText(slot, N);
}
template <int N> void SetSlotText(char16_t (&slot)[N], const QString& text)
{
    SetSlotText(slot, N, text);
}

// Zeroes the block, reads up to 19808 bytes of the file, repairs every site
// and, only when the file could not be opened, applies the first-start
// defaults. Returns true when the file was read. Never fatal: a file that
// cannot be read is reported as one warning of the "corvina.settings" logging category.
bool LoadSettings(SettingsFile& settings, const QString& path);
// Writes the whole block beside the file and renames it over the old one,
// so a crash or a full disk never leaves half a settings file. Returns false
// (and logs one "corvina.settings" warning) when it cannot be written.
bool SaveSettings(const SettingsFile& settings, const QString& path);

// Adds text at the head of a history (kind 0 addresses, 1 save folders):
// not when it is empty or has 400 units or more, not when an entry equals it
// ignoring case. The oldest entry drops out. Returns true when added.
bool AddToHistory(int kind, SettingsFile& settings, const QString& text);

// The history entries of a kind, newest first, empty entries left out.
QStringList HistoryEntries(const SettingsFile& settings, int kind);

} // namespace corvina
