#include "runs/watchnotice.h"

#include <algorithm>

namespace corvina {

std::optional<WatchNotice> NoticeOfWatchRun(const WatchRunOutcome& outcome, NotifyWhen when)
{
    if (when == NotifyWhen::Off || outcome.stopped)
        return std::nullopt;
    int pictures = 0;
    int albums = 0;
    for (const WatchFinding& f : outcome.findings) {
        // A run tells what it saved, a check what it found.
        pictures += f.fetched ? f.fetchedPictures : f.newPictures;
        albums += f.albumsWithNew;
    }
    QStringList news;
    if (pictures > 0)
        news << QStringLiteral("新增%1张图片（%2个相册）").arg(pictures).arg(std::max(albums, 1));
    QStringList problems;
    if (outcome.failedPictures > 0)
        problems << QStringLiteral("%1张下载失败").arg(outcome.failedPictures);
    if (outcome.loginLapsed)
        problems << QStringLiteral("登录已失效");
    if (outcome.status == kWatchNothingRead)
        problems << QStringLiteral("无法读取关注的会员（%1个）").arg(outcome.unreadable);

    WatchNotice notice;
    notice.record = outcome.record;
    const bool tellNews = when == NotifyWhen::NewPictures || when == NotifyWhen::Both;
    const bool tellProblems = when == NotifyWhen::Problems || when == NotifyWhen::Both;
    if (tellNews)
        notice.lines += news;
    if (tellProblems)
        notice.lines += problems;
    if (notice.lines.isEmpty())
        return std::nullopt;
    notice.problem = tellProblems && !problems.isEmpty();
    notice.summary = notice.problem ? QStringLiteral("关注列表：出了问题") : QStringLiteral("关注列表：有新图片");
    return notice;
}

} // namespace corvina
