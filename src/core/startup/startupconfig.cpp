#include "startup/startupconfig.h"

#include "text/textops.h"

#include <QStringView>

namespace corvina {

namespace {

constexpr QStringView kServiceHeader = u"corvina-service";
constexpr QStringView kPageHeader = u"corvina-config";
constexpr QStringView kEndLine = u"end";

// One answer cut into its meaningful lines: blanks trimmed, empty lines and
// ";" comments gone. Holds the key=value lines between the header and the
// "end" line; complete only when both were there.
struct AnswerLines {
    bool complete = false;
    QList<std::pair<QString, QString>> entries;

    // The value of the first line with this key.
    std::optional<QString> value(QStringView key) const
    {
        for (const auto& [k, v] : entries) {
            if (k == key)
                return v;
        }
        return std::nullopt;
    }
};

AnswerLines ReadAnswer(const QString& text, QStringView header)
{
    AnswerLines answer;
    bool seenHeader = false;
    for (QStringView line : QStringView(text).split(u'\n')) {
        line = line.trimmed(); // also drops the CR of a CRLF line end
        if (line.isEmpty() || line.startsWith(u';'))
            continue;
        if (!seenHeader) {
            if (line != header)
                return answer; // not our answer (an error page, say)
            seenHeader = true;
            continue;
        }
        if (line == kEndLine) {
            answer.complete = true;
            return answer;
        }
        const qsizetype eq = line.indexOf(u'=');
        if (eq <= 0)
            continue;
        answer.entries.append({line.first(eq).trimmed().toString(), line.sliced(eq + 1).trimmed().toString()});
    }
    return answer; // no "end" line: cut off
}

} // namespace

QString ProductIdentifier(int siteIndex)
{
    return QStringLiteral("%1_%2").arg(QString::fromUtf16(kProductWord)).arg(siteIndex);
}

QStringList BuiltInSiteNames()
{
    return {QStringLiteral("QQ空间"), QStringLiteral("百度相册"), QStringLiteral("网易相册")};
}

std::optional<QStringList> ParseServiceAnswer(const QString& text)
{
    const AnswerLines answer = ReadAnswer(text, kServiceHeader);
    if (!answer.complete)
        return std::nullopt;
    QStringList pages;
    for (const auto& [key, value] : answer.entries) {
        if (key == u"page" && !value.isEmpty())
            pages.append(value);
    }
    if (pages.isEmpty())
        return std::nullopt;
    return pages;
}

std::optional<ConfigPage> ParseConfigPage(const QString& text)
{
    const AnswerLines answer = ReadAnswer(text, kPageHeader);
    if (!answer.complete)
        return std::nullopt;
    const auto version = answer.value(u"version");
    const auto update = answer.value(u"update");
    const auto sites = answer.value(u"sites");
    if (!version || version->isEmpty() || !update || !sites || sites->isEmpty())
        return std::nullopt;

    ConfigPage page{*version, *update, {}};
    // Names between the bars; a single name has no bar, and a final bar
    // only ends the list.
    QStringView list = *sites;
    if (list.endsWith(u'|'))
        list.chop(1);
    if (SplitText(list, u"|", page.siteNames) == 0)
        page.siteNames = {list.toString()};
    // An empty name keeps its place: the names are the site combo's
    // entries by site index, and index 2 is the served site whatever the
    // names before it.
    for (QString& name : page.siteNames)
        name = name.trimmed();
    return page;
}

} // namespace corvina
