#include "gui/menu/optiontoggle.h"

#include "gui/menu/menucommands.h"
#include "settings/settingsfile.h"

namespace corvina::gui {

namespace {

inline constexpr int kShopSite = 11;
inline constexpr int kLargePictureSite = 7;

} // namespace

std::uint16_t OptionBit(MenuCommand command)
{
    switch (command) {
    case cmd::kFixFormats:
        return kOptFixFormats;
    case cmd::kFixOrder:
        return kOptFixOrder;
    case cmd::kWriteNames:
        return kOptWriteNames;
    case cmd::kListOnly:
        return kOptListOnly;
    case cmd::kOpenFolder:
        return kOptOpenFolder;
    case cmd::kShopMainOnly:
        return kOptShopMainOnly;
    case cmd::kSkipPrevious:
        return kOptSkipPrevious;
    case cmd::kLargePictures:
        return kOptLargePictures;
    case cmd::kShopDescOnly:
        return kOptShopDescOnly;
    default:
        return 0;
    }
}

std::optional<std::uint16_t> ToggledFlags(std::uint16_t flags, MenuCommand command)
{
    const std::uint16_t bit = OptionBit(command);
    if (bit == 0)
        return std::nullopt;
    if (flags & bit)
        return static_cast<std::uint16_t>(flags & ~bit);
    std::uint16_t excluded = 0;
    if (command == cmd::kShopMainOnly)
        excluded = kOptShopDescOnly;
    else if (command == cmd::kShopDescOnly)
        excluded = kOptShopMainOnly;
    return static_cast<std::uint16_t>((flags & ~excluded) | bit);
}

bool OptionEnabledAtSite(MenuCommand command, int site)
{
    switch (command) {
    case cmd::kShopMainOnly:
    case cmd::kShopDescOnly:
        return site == kShopSite;
    case cmd::kLargePictures:
        return site == kLargePictureSite;
    default:
        return true;
    }
}

} // namespace corvina::gui
