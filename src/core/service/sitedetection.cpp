/*
 * Maps an address to a site number, and for two hosts to a sub-kind, by case-sensitive substring
 * search rather than by parsing the URL. SiteTable joins fixed domains with the configured hosts
 * into an ordered list that SiteForAddress scans, while SubKindForAddress checks its own two hosts
 * without the table.
 */
#include "service/sitedetection.h"

#include "settings/extensionsettings.h"

namespace corvina {

namespace {

// Hosts of site 0's microblog and group albums (sub-kind entries 2 and 1).
constexpr char16_t kMicroblogHost[] = u"t.qq.com";
constexpr char16_t kGroupHost[] = u"qun.qq.com";

// True when pattern occurs in text at a position after the first character.
bool FoundAfterStart(const QString& text, const QString& pattern)
{
    // An empty pattern would otherwise be found at index 1 of nearly any text.
    return !pattern.isEmpty() && text.indexOf(pattern, 1, Qt::CaseSensitive) > 0;
}

// Gives configured hosts the form of the fixed rows: "example.com" and "example.com/" both become
// "example.com/".
QString WithSlash(const QString& host)
{
    return host.endsWith(u'/') ? host : host + u'/';
}

} // namespace

QList<SitePattern> SiteTable(const ServiceHosts& hosts)
{
    // Patterns are domains followed by "/", except the three rows that are
    // domains alone.
    QList<SitePattern> table = {
        {QStringLiteral("qzone.qq.com/"), 0},
        {QStringLiteral("photo.baidu.com/"), 1},
    };
    table.append({WithSlash(hosts.mainHost), 2});
    table.append({WithSlash(hosts.memberSuffix), 2});
    table.append({
        {QStringLiteral("photo.renren.com/"), 3},
        {QStringLiteral("photo.weibo.com"), 4},
        {QStringLiteral("weibo.com/"), 4},
        {QStringLiteral("i.56.com/"), 5},
        {QStringLiteral("photo.pconline.com.cn/"), 6},
        {QStringLiteral("upyun.com/"), 7},
        {QStringLiteral("photo.tianya.cn/"), 8},
        {QStringLiteral("photo.poco.cn/"), 9},
        {QStringLiteral("lofter.com/"), 10},
        {QStringLiteral("taobao.com/"), 11},
        {QStringLiteral("tmall.com/"), 11},
        {QStringLiteral("alicdn.com"), 11},
        {QStringLiteral("moko.cc/"), 12},
        {QStringLiteral("photo.hexun.com/"), 13},
        {QStringLiteral("diandian.com"), 14},
        {QStringLiteral("hupu.com/"), 15},
    });
    return table;
}

std::optional<int> SiteForAddress(const QString& text, int current, const QList<SitePattern>& table)
{
    if (!text.contains(QStringLiteral("http://"), Qt::CaseSensitive))
        return std::nullopt;
    for (const SitePattern& row : table) {
        if (FoundAfterStart(text, row.pattern))
            return row.site;
    }
    return current;
}

std::optional<int> SubKindForAddress(const QString& text)
{
    if (FoundAfterStart(text, QString::fromUtf16(kMicroblogHost)))
        return 2;
    if (FoundAfterStart(text, QString::fromUtf16(kGroupHost)))
        return 1;
    return std::nullopt;
}

} // namespace corvina
