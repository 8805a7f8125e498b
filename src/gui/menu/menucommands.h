#pragma once

// Command numbers of the main window's menu. Each menu action carries its
// number as data and the object name "m<number>", so the window and the
// tests address items by number.

namespace corvina::cmd {

// "<登录>": each opens the login window at one service's login page.
inline constexpr int kLoginQzone = 32781;    // "QQ空间/QQ群"
inline constexpr int kLoginQqBlog = 32782;   // "腾讯微博（...）"
inline constexpr int kLoginBaidu = 32789;    // "百度"
inline constexpr int kLoginNetEase = 32790;  // "网易", the served service
inline constexpr int kLoginRenren = 32791;   // "人人"
inline constexpr int kLoginYupoo = 32792;    // "又拍（...）"
inline constexpr int kLoginMoko = 32793;     // "美空"
inline constexpr int kLoginSinaBlog = 32794; // "新浪微博（...）"
inline constexpr int kLoginTaobao = 32803;   // "淘宝（...）"
inline constexpr int kLogin56 = 32813;       // "56"
inline constexpr int kLoginHupu = 32815;     // "虎扑"
inline constexpr int kLoginCustom = 32795;   // "自定义登录"

// "<设置>"
inline constexpr int kDownloadParams = 32778;   // "下载参数设置"
inline constexpr int kFileNameSettings = 32779; // "文件名设置"
inline constexpr int kListOnly = 32802;         // "只生成迅雷下载列表"
inline constexpr int kWriteNames = 32804;       // "生成图片原始名文件"
inline constexpr int kFixOrder = 32799;         // "修正图片顺序"
inline constexpr int kFixFormats = 32800;       // "修正图片格式"
inline constexpr int kSkipPrevious = 32774;     // "不下载以前下载过的图片"
inline constexpr int kOpenFolder = 32812;       // "下载完成后打开保存路径"
inline constexpr int kShopMainOnly = 32808;     // "只下载淘宝宝贝主图"
inline constexpr int kShopDescOnly = 32814;     // "只下载宝贝描述里的图片"
inline constexpr int kLargePictures = 32776;    // "又拍相册下载大图（...）"
inline constexpr int kMissingOnly = 32900;      // "只下载缺少的图片" (the program's own settings file)
// The sub-menu "与已保存的图片相同时" after it (the program's own settings
// file): one of three choices.
inline constexpr int kDuplicatesSave = 32902; // "照常保存"
inline constexpr int kDuplicatesSkip = 32903; // "不保存，记为已保存图片的副本"
inline constexpr int kDuplicatesLink = 32904; // "建立指向已保存图片的硬链接"

// "<导入/导出>" (grayed; the items do nothing)
inline constexpr int kImportList = 32811;    // "导入下载文件并开始下载"
inline constexpr int kExportList = 32809;    // "导出下载文件"
inline constexpr int kExportThunder = 32810; // "导出迅雷下载列表"

// "<辅助功能>" and "<帮助>"
inline constexpr int kFileTools = 32807; // "文件处理"
inline constexpr int kWatchList = 32901; // "关注列表" (the watched members window)
inline constexpr int kUsage = 32806;     // "使用说明"
inline constexpr int kConsult = 32773;   // "软件咨询"
inline constexpr int kFeedback = 32772;  // "问题反馈"
inline constexpr int kAbout = 32775;     // "版本信息"

// The grayed item of blanks on the menu bar has no command.
inline constexpr int kNone = 0;

} // namespace corvina::cmd
