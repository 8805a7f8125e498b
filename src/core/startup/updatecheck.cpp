#include "startup/updatecheck.h"

#include "net/waitclock.h"
#include "text/textops.h"

#include <QUrl>

#include <algorithm>

namespace corvina {

QString PublishedVersionText(const QString& latestVersion)
{
    QString text = QStringLiteral("版本号：") + latestVersion;
    TruncateAt(text, u"#");
    return text;
}

// Compares text, not numbers: a published 14.10 beats 14.07 because "1" is above "0" at the first
// difference. An empty latest version leaves just the label, a prefix of the own text, so it is
// not newer.
bool IsNewerVersion(QStringView published, QStringView own)
{
    // Plain code unit order, independent of locale and of Qt's collation.
    return std::lexicographical_compare(own.utf16(), own.utf16() + own.size(), published.utf16(),
                                        published.utf16() + published.size());
}

bool IsOpenableUpdatePage(const QString& address)
{
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == u"http" || scheme == u"https") && !url.host().isEmpty();
}

QString UpdateNoticeText()
{
    return QStringLiteral("发现程序的新版本。点击“确定”后将打开更新页面，本程序随后退出，请下载新版本后再使用。");
}

QString UpToDateText()
{
    return QStringLiteral("当前已是最新版本（%1）").arg(QString::fromUtf16(kOwnVersion));
}

void CheckForUpdate(const StartupConfig& config, UpdateActions& actions, std::chrono::milliseconds exitDelay,
                    net::WaitClock* clock)
{
    if (!IsNewerVersion(PublishedVersionText(config.latestVersion))) {
        actions.setVersionLine(UpToDateText());
        return;
    }
    const QString page = IsOpenableUpdatePage(config.updatePage) ? config.updatePage : QString();
    actions.showUpdateLink(page);
    actions.showUpdateNotice(UpdateNoticeText());
    if (!page.isEmpty())
        actions.openUpdatePage(page);
    net::SteadyWaitClock steady;
    (clock ? *clock : steady).sleepFor(exitDelay);
    actions.exitProgram(0);
}

} // namespace corvina
