#include "gui/menu/menutargets.h"

#include "gui/menu/menucommands.h"
#include "settings/extensionsettings.h"
#include "settings/helppages.h"

#include <algorithm>
#include <array>

namespace corvina::gui {

namespace {

// Every service's own public login page; the menu's item order.
constexpr std::array<LoginItem, 12> kLoginItems{{
    {cmd::kLoginQzone, u"QQ空间/QQ群", ""},
    {cmd::kLoginQqBlog, u"腾讯微博（登录时勾上下次自动登录）", "https://xui.ptlogin2.qq.com/cgi-bin/xlogin"},
    {cmd::kLoginBaidu, u"百度", "https://passport.baidu.com/v2/?login"},
    {cmd::kLoginNetEase, u"网易", ""},
    {cmd::kLoginRenren, u"人人", "http://www.renren.com/SysHome.do"},
    {cmd::kLoginYupoo, u"又拍（下载器没弹窗提示你登录，就不要在这里登录）", "https://www.yupoo.com/login/"},
    {cmd::kLoginMoko, u"美空", "http://www.moko.cc/login.html"},
    {cmd::kLoginSinaBlog, u"新浪微博（登录时勾上下次自动登录）", "https://weibo.com/login.php"},
    {cmd::kLoginTaobao, u"淘宝（强烈建议用小号登录）", "https://login.taobao.com/"},
    {cmd::kLogin56, u"56", "http://www.56.com/"},
    {cmd::kLoginHupu, u"虎扑", "https://passport.hupu.com/"},
    {cmd::kLoginCustom, u"自定义登录", ""},
}};

bool isAccountNumber(const QString& text)
{
    // Accepts ASCII digits only, so full-width digits fail. An empty text passes, which is
    // harmless to the caller: base plus nothing is base.
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

} // namespace

std::span<const LoginItem> LoginItems()
{
    return kLoginItems;
}

QString QzoneStartAddress(const QString& base, const QString& addressField, int subKind)
{
    const QString text = addressField.trimmed();
    // With subKind 0, " 12345 " gives base + "12345"; "abc", or any text with subKind 1, gives
    // base alone.
    if (subKind == 0 && isAccountNumber(text))
        return base + text;
    return base;
}

QString LoginStartAddress(MenuCommand command, const ServiceHosts& hosts, const QString& addressField, int subKind)
{
    switch (command) {
    case cmd::kLoginNetEase:
        return hosts.loginPage;
    case cmd::kLoginCustom:
        return hosts.mainRoot() + QLatin1Char('/');
    case cmd::kLoginQzone:
        return QzoneStartAddress(QString::fromLatin1(kQzoneHomeBase), addressField, subKind);
    default:
        break;
    }
    for (const LoginItem& item : kLoginItems) {
        if (item.command == command)
            return QString::fromLatin1(item.address);
    }
    return {};
}

QString HelpPageAddress(const HelpPages& pages, MenuCommand command)
{
    switch (command) {
    case cmd::kUsage:
        return pages.usage;
    case cmd::kConsult:
        return pages.consult;
    case cmd::kFeedback:
        return pages.feedback;
    case cmd::kFileTools:
        return pages.fileTools;
    default:
        return {};
    }
}

} // namespace corvina::gui
