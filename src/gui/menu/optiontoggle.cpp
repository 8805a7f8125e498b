#include "gui/menu/optiontoggle.h"

#include "gui/menu/menucommands.h"

namespace corvina::gui {

namespace {

inline constexpr int kShopSite = 11;
inline constexpr int kLargePictureSite = 7;

} // namespace

std::optional<Option> OptionOf(MenuCommand command)
{
    switch (command) {
    case cmd::kFixFormats:
        return Option::FixFormats;
    case cmd::kFixOrder:
        return Option::FixOrder;
    case cmd::kWriteNames:
        return Option::WriteNames;
    case cmd::kListOnly:
        return Option::ListOnly;
    case cmd::kOpenFolder:
        return Option::OpenFolder;
    case cmd::kShopMainOnly:
        return Option::ShopMainOnly;
    case cmd::kSkipPrevious:
        return Option::SkipPrevious;
    case cmd::kLargePictures:
        return Option::LargePictures;
    case cmd::kShopDescOnly:
        return Option::ShopDescOnly;
    default:
        return std::nullopt;
    }
}

std::optional<Options> ToggledOptions(Options options, MenuCommand command)
{
    const std::optional<Option> option = OptionOf(command);
    if (!option)
        return std::nullopt;
    if (options.testFlag(*option))
        return options & ~Options(*option);
    if (command == cmd::kShopMainOnly)
        options &= ~Options(Option::ShopDescOnly);
    else if (command == cmd::kShopDescOnly)
        options &= ~Options(Option::ShopMainOnly);
    return options | *option;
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
