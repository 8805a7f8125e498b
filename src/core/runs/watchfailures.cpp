#include "runs/watchfailures.h"

namespace corvina {

namespace {

bool HasStatus(const QString& reason, std::initializer_list<int> statuses)
{
    for (const int status : statuses)
        if (reason.contains(QStringLiteral("HTTP %1").arg(status)))
            return true;
    return false;
}

bool HasAny(const QString& reason, std::initializer_list<const char16_t*> words)
{
    for (const char16_t* word : words)
        if (reason.contains(QString::fromUtf16(word)))
            return true;
    return false;
}

} // namespace

FailureKind KindOfFailure(const QString& reason)
{
    // The texts are the program's own (net/exchange.cpp, net/politefetch.cpp,
    // downloadpool.cpp, photoparsers.cpp); the tests pin each of them to its kind.
    if (HasAny(reason, {u"需要登录", u"登录已失效", u"未登录"}))
        return FailureKind::Login;
    if (HasAny(reason, {u"繁忙", u"要求等待"}) || HasStatus(reason, {429, 503}))
        return FailureKind::Busy;
    if (HasStatus(reason, {404, 410}))
        return FailureKind::NotFound;
    if (HasAny(reason, {u"写入", u"磁盘", u"空间不足", u"无法创建"}))
        return FailureKind::Disk;
    if (HasAny(reason, {u"主机名", u"连接", u"超时", u"代理", u"传输过慢", u"证书", u"TLS", u"内容不完整"}))
        return FailureKind::Network;
    return FailureKind::Other;
}

void CountFailure(WatchFailures& failures, FailureKind kind)
{
    switch (kind) {
    case FailureKind::Busy:
        ++failures.busy;
        break;
    case FailureKind::NotFound:
        ++failures.notFound;
        break;
    case FailureKind::Login:
        ++failures.login;
        break;
    case FailureKind::Disk:
        ++failures.disk;
        break;
    case FailureKind::Network:
        ++failures.network;
        break;
    case FailureKind::Other:
        ++failures.other;
        break;
    }
}

} // namespace corvina
