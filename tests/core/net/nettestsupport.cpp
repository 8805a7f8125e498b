#include "nettestsupport.h"

#include <QJsonDocument>
#include <QRandomGenerator>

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
    // Unique across processes too: where one stand-in serves every test
    // program (under Wine, one process per test), a tag of an earlier
    // process must not show in this one's log. Fixed width, so that no tag
    // is contained in another ("tag1" in "tag10").
    static const QString process = QString::number(QRandomGenerator::system()->generate(), 16).rightJustified(8, u'0');
    static std::atomic<int> next{0};
    return QStringLiteral("tag%1-%2").arg(process).arg(++next, 6, 10, QChar(u'0'));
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
