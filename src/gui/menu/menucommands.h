#pragma once

// The commands of the main window's menu, with their numbers. Each menu
// action carries its number as data and the object name "m<number>", so
// the window and the tests address items by number; cmd::kAbout and the
// others name the commands.

namespace corvina {

enum class MenuCommand : int {
    // "<登录>": each opens the login window at one service's login page.
    kLoginQzone = 32781,    // "QQ空间/QQ群"
    kLoginQqBlog = 32782,   // "腾讯微博（...）"
    kLoginBaidu = 32789,    // "百度"
    kLoginNetEase = 32790,  // "网易", the served service
    kLoginRenren = 32791,   // "人人"
    kLoginYupoo = 32792,    // "又拍（...）"
    kLoginMoko = 32793,     // "美空"
    kLoginSinaBlog = 32794, // "新浪微博（...）"
    kLoginTaobao = 32803,   // "淘宝（...）"
    kLogin56 = 32813,       // "56"
    kLoginHupu = 32815,     // "虎扑"
    kLoginCustom = 32795,   // "自定义登录"

    // "<设置>"
    kDownloadParams = 32778,   // "下载参数设置"
    kFileNameSettings = 32779, // "文件名设置"
    kNetwork = 32905,          // "网络" (proxy, certificates: the program's own settings file)
    kListOnly = 32802,         // "只生成迅雷下载列表"
    kWriteNames = 32804,       // "生成图片原始名文件"
    kFixOrder = 32799,         // "修正图片顺序"
    kFixFormats = 32800,       // "修正图片格式"
    kSkipPrevious = 32774,     // "不下载以前下载过的图片"
    kOpenFolder = 32812,       // "下载完成后打开保存路径"
    kShopMainOnly = 32808,     // "只下载淘宝宝贝主图"
    kShopDescOnly = 32814,     // "只下载宝贝描述里的图片"
    kLargePictures = 32776,    // "又拍相册下载大图（...）"
    kMissingOnly = 32900,      // "只下载缺少的图片" (the program's own settings file)
    // The sub-menu "与已保存的图片相同时" after it (the program's own settings
    // file): one of three choices.
    kDuplicatesSave = 32902, // "照常保存"
    kDuplicatesSkip = 32903, // "不保存，记为已保存图片的副本"
    kDuplicatesLink = 32904, // "建立指向已保存图片的硬链接"
    kRepairChanged = 32906,  // "重新下载已修改的图片" (asks first)

    // "<导入/导出>" (grayed; the items do nothing)
    kImportList = 32811,    // "导入下载文件并开始下载"
    kExportList = 32809,    // "导出下载文件"
    kExportThunder = 32810, // "导出迅雷下载列表"

    // "<辅助功能>" and "<帮助>"
    kFileTools = 32807, // "文件处理"
    kWatchList = 32901, // "关注列表" (the watched members window)
    kUsage = 32806,     // "使用说明"
    kConsult = 32773,   // "软件咨询"
    kFeedback = 32772,  // "问题反馈"
    kAbout = 32775,     // "版本信息"

    // The grayed item of blanks on the menu bar has no command.
    kNone = 0,

};

// The number of a command (its action's data and object name).
constexpr int CommandNumber(MenuCommand command)
{
    return static_cast<int>(command);
}

namespace cmd {
using enum MenuCommand;
} // namespace cmd

} // namespace corvina
