#pragma once

// Where the login and help items of the menu lead: the login items' start
// addresses and the help items' pages.

#include "gui/menu/menucommands.h"
#include <QString>

#include <span>

namespace corvina {
struct HelpPages;
struct ServiceHosts;
} // namespace corvina

namespace corvina::gui {

// One item of the "<登录>" menu, in menu order. address is the service's
// own public login page; empty where the start address is not fixed (the
// served service's page is a setting, the account home page and the custom
// start page are worked out by LoginStartAddress).
struct LoginItem {
    MenuCommand command;
    const char16_t* text;
    const char* address;
};

// The twelve login items in menu order.
std::span<const LoginItem> LoginItems();

// Home page base of the account item "QQ空间/QQ群".
inline constexpr char kQzoneHomeBase[] = "https://user.qzone.qq.com/";

// Start address of the account item: the base, followed by the address
// field's text when that text (trimmed) is an account number, digits only,
// and the sub-kind combo is at its first entry (subKind 0).
QString QzoneStartAddress(const QString& base, const QString& addressField, int subKind);

// Start address of a login item: the served service's login page comes
// from the hosts settings ("登录页"); "自定义登录" starts at the served
// service's main page; the account item follows QzoneStartAddress; the
// others take their table address. Empty for a command that is not a login
// item.
QString LoginStartAddress(MenuCommand command, const ServiceHosts& hosts, const QString& addressField, int subKind);

// The page of a help item ("使用说明", "软件咨询", "问题反馈", "文件处理");
// empty for any other command.
QString HelpPageAddress(const HelpPages& pages, MenuCommand command);

} // namespace corvina::gui
