#include "net/retryrules.h"

#include <curl/curl.h>

#include <QStringList>

#include <algorithm>

namespace corvina::net {

bool IsBusyStatus(int status)
{
    return status == 429 || status == 503;
}

bool IsPassingStatus(int status)
{
    return status == 500 || status == 502 || status == 504;
}

std::optional<std::chrono::seconds> RetryAfter(const QString& headers, std::int64_t nowSecsSinceEpoch)
{
    static const QLatin1StringView key("retry-after:");
    for (QStringView line : QStringView(headers).split(u'\n')) {
        line = line.trimmed();
        if (!line.startsWith(key, Qt::CaseInsensitive))
            continue;
        const QStringView value = line.mid(key.size()).trimmed();
        if (value.isEmpty())
            return std::nullopt;
        if (std::all_of(value.begin(), value.end(), [](QChar c) { return c >= u'0' && c <= u'9'; })) {
            // More digits than any sensible wait: clamp, the limit check refuses it.
            if (value.size() > 9)
                return std::chrono::seconds(999'999'999);
            return std::chrono::seconds(value.toLongLong());
        }
        const QByteArray date = value.toLatin1();
        const time_t at = curl_getdate(date.constData(), nullptr);
        if (at == -1)
            return std::nullopt;
        return std::chrono::seconds(std::max<std::int64_t>(0, static_cast<std::int64_t>(at) - nowSecsSinceEpoch));
    }
    return std::nullopt;
}

std::chrono::milliseconds BusyBackoff(int refusal)
{
    const int doublings = std::clamp(refusal - 1, 0, 6);
    return std::min<std::chrono::milliseconds>(std::chrono::seconds(1) * (1 << doublings), kLongestBusyBackoff);
}

std::chrono::milliseconds PassingBackoff(int failure, double spread)
{
    const int doublings = std::clamp(failure - 1, 0, 6);
    const std::chrono::milliseconds base = std::chrono::seconds(1) * (1 << doublings);
    return base + std::chrono::milliseconds(static_cast<long long>(base.count() * std::clamp(spread, 0.0, 1.0) / 4));
}

} // namespace corvina::net
