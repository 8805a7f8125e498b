#include "nettestsupport.h"

#include <QJsonDocument>

#include <zlib.h>

#include <atomic>

namespace corvina::test {

StandinServer& netServer()
{
    static StandinServer server;
    return server;
}

QString fxUrl(const QString& path, const QString& host)
{
    return netServer().url(host, path);
}

HttpRequest fxRequest(const QString& path, std::uint32_t timeoutMs)
{
    HttpRequest request(fxUrl(path), QString(), std::chrono::milliseconds{timeoutMs});
    request.retryDelay = std::chrono::seconds(0);
    return request;
}

QList<QJsonObject> loggedRequests(const QString& targetContains)
{
    QList<QJsonObject> found;
    for (const QByteArray& line : netServer().requestLog().split('\n')) {
        const QJsonObject entry = QJsonDocument::fromJson(line).object();
        if (!entry.isEmpty() && entry.value(QStringLiteral("target")).toString().contains(targetContains))
            found.append(entry);
    }
    return found;
}

QString uniqueTag()
{
    static std::atomic<int> next{0};
    return QStringLiteral("tag%1").arg(++next);
}

QByteArray gzipBytes(const QByteArray& plain)
{
    z_stream s{};
    EXPECT_EQ(deflateInit2(&s, Z_BEST_SPEED, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY), Z_OK);
    QByteArray out(static_cast<qsizetype>(deflateBound(&s, static_cast<uLong>(plain.size())) + 64), '\0');
    s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(plain.constData()));
    s.avail_in = static_cast<uInt>(plain.size());
    s.next_out = reinterpret_cast<Bytef*>(out.data());
    s.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&s, Z_FINISH), Z_STREAM_END);
    out.truncate(static_cast<qsizetype>(s.total_out));
    deflateEnd(&s);
    return out;
}

QByteArray bodyPattern(qsizetype size)
{
    static const QByteArray pattern = "0123456789abcdefghijklmnopqrstuvwxyz";
    QByteArray out;
    out.reserve(size);
    while (out.size() < size)
        out += pattern;
    out.truncate(size);
    return out;
}

} // namespace corvina::test
