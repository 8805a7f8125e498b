// The failure texts the HTTP client, the pool and the photo parsers give,
// each to the kind a watch run's record counts it as.

#include "runs/watchfailures.h"

#include <gtest/gtest.h>

namespace corvina {
namespace {

// Wrapping must not change the kind: a retry count at the end, or a prefix such as the one before
// "无法连接服务器", leaves the row's kind as it is. The status number decides too: 503 and 429 are Busy,
// while 500 is Other.
TEST(WatchFailures, EachTextOfTheProgramHasItsKind)
{
    const struct {
        const char16_t* reason;
        FailureKind kind;
    } cases[] = {
        {u"服务器繁忙（HTTP 503）（已重试5次）", FailureKind::Busy},
        {u"服务器繁忙（HTTP 429）", FailureKind::Busy},
        {u"服务器要求等待900秒，超过上限", FailureKind::Busy},
        {u"HTTP 404", FailureKind::NotFound},
        {u"服务器回答 HTTP 404", FailureKind::NotFound},
        {u"HTTP 410（已重试1次）", FailureKind::NotFound},
        {u"需要登录", FailureKind::Login},
        {u"写入文件失败", FailureKind::Disk},
        {u"无法解析主机名", FailureKind::Network},
        {u"无法读取页面：无法连接服务器", FailureKind::Network},
        {u"连接超时", FailureKind::Network},
        {u"连接中断（已重试3次）", FailureKind::Network},
        {u"传输过慢", FailureKind::Network},
        {u"内容不完整", FailureKind::Network},
        {u"服务器错误（HTTP 500）", FailureKind::Other},
        {u"图片列表为空", FailureKind::Other},
        {u"", FailureKind::Other},
    };
    // EXPECT rather than ASSERT, so one wrong row does not hide those after it; the printed text
    // tells which row failed.
    for (const auto& c : cases)
        EXPECT_EQ(KindOfFailure(QString::fromUtf16(c.reason)), c.kind) << QString::fromUtf16(c.reason).toStdString();
}

TEST(WatchFailures, TheTextNamesOnlyTheKindsThatHappened)
{
    WatchFailures f;
    // With nothing counted the text is a dash, not an empty string.
    EXPECT_EQ(WatchFailuresText(f), QStringLiteral("-"));
    CountFailure(f, FailureKind::Disk);
    CountFailure(f, FailureKind::Disk);
    CountFailure(f, FailureKind::Login);
    // The total adds up failures, not kinds: 2 disk + 1 login = 3.
    EXPECT_EQ(f.total(), 3);
    // Login is named first although disk was counted first: the order of counting does not set the
    // order of the text.
    EXPECT_EQ(WatchFailuresText(f), QStringLiteral("登录已失效1，磁盘2"));
}

} // namespace
} // namespace corvina
