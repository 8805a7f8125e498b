/*
 * Works out which address each help item opens: a value from the settings file wins, then the
 * shipped page with a section mark, then nothing. LocalUsagePage finds that page on disk, and its
 * result suits the localPage argument of LoadHelpPages, which passes it down to pageOrDefault.
 */
#include "settings/helppages.h"

#include "settings/extensionsettings.h"
#include "settings/ini.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace corvina {

namespace {

const QString kSectionHelp = QStringLiteral("帮助");

QString pageOrDefault(const IniFile& ini, const QString& key, const QString& localPage, const QString& section)
{
    const QString value = ini.GetString(kSectionHelp, key).trimmed();
    if (!value.isEmpty())
        return value;
    if (localPage.isEmpty())
        return {};
    return section.isEmpty() ? localPage : localPage + QLatin1Char('#') + section;
}

} // namespace

QString LocalUsagePage(const QString& programFolder)
{
    const QDir dir(programFolder);
    for (const QString& relative :
         {QStringLiteral("help/index.html"), QStringLiteral("../share/corvina/help/index.html")}) {
        const QFileInfo page(dir.filePath(relative));
        // The canonical path drops the ".." of the second candidate.
        if (page.isFile())
            return QUrl::fromLocalFile(page.canonicalFilePath()).toString();
    }
    return {};
}

HelpPages LoadHelpPages(const QString& appFolder, const QString& localPage)
{
    const IniFile ini(QDir(appFolder).filePath(QString::fromUtf16(kExtensionIniName)));
    HelpPages pages;
    pages.usage = pageOrDefault(ini, QStringLiteral("使用说明"), localPage, {});
    pages.consult = pageOrDefault(ini, QStringLiteral("软件咨询"), localPage, QStringLiteral("consult"));
    pages.feedback = pageOrDefault(ini, QStringLiteral("问题反馈"), localPage, QStringLiteral("feedback"));
    pages.fileTools = pageOrDefault(ini, QStringLiteral("文件处理"), localPage, QStringLiteral("files"));
    return pages;
}

} // namespace corvina
