// What a watch run's notification says for each setting: news only when
// asked for, problems only when asked for, nothing for a stopped run.

#include "runs/watchnotice.h"

#include <gtest/gtest.h>

namespace corvina {
namespace {

WatchRunOutcome Outcome(int fetched, int albums, std::uint32_t failed, bool lapsed)
{
    WatchRunOutcome o;
    WatchFinding f;
    f.read = true;
    f.fetched = true;
    f.fetchedPictures = fetched;
    f.albumsWithNew = albums;
    o.findings.push_back(f);
    o.failedPictures = failed;
    o.loginLapsed = lapsed;
    o.record = 42;
    return o;
}

TEST(WatchNotice, EachSettingTellsWhatItAsksFor)
{
    const WatchRunOutcome both = Outcome(12, 2, 3, true);
    const struct {
        NotifyWhen when;
        QStringList lines; // empty: no notification
    } cases[] = {
        {NotifyWhen::Both,
         {QStringLiteral("新增12张图片（2个相册）"), QStringLiteral("3张下载失败"), QStringLiteral("登录已失效")}},
        {NotifyWhen::NewPictures, {QStringLiteral("新增12张图片（2个相册）")}},
        {NotifyWhen::Problems, {QStringLiteral("3张下载失败"), QStringLiteral("登录已失效")}},
        {NotifyWhen::Off, {}},
    };
    for (const auto& c : cases) {
        const std::optional<WatchNotice> notice = NoticeOfWatchRun(both, c.when);
        ASSERT_EQ(notice.has_value(), !c.lines.isEmpty()) << NotifyWhenName(c.when).toStdString();
        if (!notice)
            continue;
        EXPECT_EQ(notice->lines, c.lines);
        EXPECT_EQ(notice->record, 42);
        EXPECT_EQ(notice->problem, c.when != NotifyWhen::NewPictures);
    }
    // Nothing came in and nothing failed, or news to a "problems only" setting: silence.
    EXPECT_FALSE(NoticeOfWatchRun(Outcome(0, 0, 0, false), NotifyWhen::Both));
    EXPECT_FALSE(NoticeOfWatchRun(Outcome(5, 1, 0, false), NotifyWhen::Problems));
    // A stopped run tells nothing: the person who stopped it is there.
    WatchRunOutcome stopped = both;
    stopped.stopped = true;
    EXPECT_FALSE(NoticeOfWatchRun(stopped, NotifyWhen::Both));
    // No member read at all is a problem of its own.
    WatchRunOutcome none;
    none.unreadable = 2;
    none.status = kWatchNothingRead;
    const std::optional<WatchNotice> unread = NoticeOfWatchRun(none, NotifyWhen::Problems);
    ASSERT_TRUE(unread);
    EXPECT_EQ(unread->lines, QStringList{QStringLiteral("无法读取关注的会员（2个）")});
}

} // namespace
} // namespace corvina
