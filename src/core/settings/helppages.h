#pragma once

// Addresses of the pages behind the help items of the menu. Each can be set
// in the extension settings file, section [帮助]; without a value the items
// open the usage page that ships with the program, each at its own section.

#include <QString>

namespace corvina {

struct HelpPages {
    QString usage;     // [帮助] 使用说明
    QString consult;   // [帮助] 软件咨询
    QString feedback;  // [帮助] 问题反馈
    QString fileTools; // [帮助] 文件处理
};

// The shipped usage page as a file address ("file:///.../help/index.html"):
// the folder "help" beside the program, or share/corvina/help of an
// installed program. Empty when neither exists.
QString LocalUsagePage(const QString& programFolder);

// The help addresses from appFolder + "下载器扩展设置.ini". An empty or
// missing value falls back to localPage (the usage item) or to a section of
// it ("#consult", "#feedback", "#files"); with an empty localPage it stays
// empty. The file is read at each call, so edits apply without a restart.
HelpPages LoadHelpPages(const QString& appFolder, const QString& localPage);

} // namespace corvina
