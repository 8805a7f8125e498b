// Page text: a response's body as the text a parser reads (inflated, cut by
// the markers, decoded by its code page, HTML entities decoded).

#include "net/httpclient.h"
#include "net/inflatebody.h"
#include "text/encoding.h"
#include "text/textops.h"

namespace corvina {

QString GetText(const HttpResponse& response, int flags)
{
    return TryGetText(response, flags).value_or(QString());
}

std::optional<QString> TryGetText(const HttpResponse& response, int flags)
{
    QByteArray text;
    if ((flags & kTextInflate) && response.compressed) {
        if (InflateBounded(response.body.constData(), static_cast<std::size_t>(response.body.size()), text,
                           kMaxPageTextBytes) == InflateResult::TooLarge)
            return std::nullopt;
    } else {
        text = response.body;
    }

    // Plain bodies were cut while they were read.
    if (response.compressed) {
        const QByteArray& start = response.startMarker;
        const QByteArray& end = response.endMarker;
        for (qsizetype pos; !start.isEmpty() && (pos = text.indexOf(start)) >= 0;)
            text.remove(0, pos + start.size());
        if (const qsizetype pos = end.isEmpty() ? -1 : text.indexOf(end); pos >= 0)
            text.truncate(pos);
    }

    QString wide = response.headers.contains(QLatin1StringView("charset=GBK"))
                       ? AnsiToWide(text)
                       : DecodeByEncodingFlags(text, flags & ~kTextInflate);
    DecodeHtmlEntities(wide);
    return wide;
}

} // namespace corvina
