#pragma once

// The option check items of the "<设置>" menu and the Options of the
// current site that they show and toggle.

#include "gui/menu/menucommands.h"
#include "settings/siteoptions.h"

#include <optional>

namespace corvina::gui {

// The option an item shows as its check mark; none for a command that is
// not an option item.
std::optional<Option> OptionOf(MenuCommand command);

// The options after choosing an option item: the item's option flips. The
// two shop items exclude each other: setting one of them clears the other,
// clearing one leaves the other alone. Bits no item owns are kept. None
// for a command that is not an option item.
std::optional<Options> ToggledOptions(Options options, MenuCommand command);

// Whether an item is usable at a site index: the shop items only at site
// 11, the large-picture item only at site 7, every other item always.
bool OptionEnabledAtSite(MenuCommand command, int site);

} // namespace corvina::gui
