#pragma once

// The option check items of the "<设置>" menu and the bits of the current
// site's wFlags that they show and toggle.

#include "gui/menu/menucommands.h"
#include <cstdint>
#include <optional>

namespace corvina::gui {

// The wFlags bit an option item shows as its check mark; 0 for a command
// that is not an option item.
std::uint16_t OptionBit(MenuCommand command);

// wFlags after choosing an option item: the item's bit flips. The two shop
// items exclude each other: setting one of them clears the other, clearing
// one leaves the other alone. Bits no item owns are kept. nullopt for a
// command that is not an option item.
std::optional<std::uint16_t> ToggledFlags(std::uint16_t flags, MenuCommand command);

// Whether an item is usable at a site index: the shop items only at site
// 11, the large-picture item only at site 7, every other item always.
bool OptionEnabledAtSite(MenuCommand command, int site);

} // namespace corvina::gui
