/*
 * Builds an absolute picture address purely by rearranging text, moving whatever precedes the
 * first '/' into the host name.
 */
#include "service/imageaddress.h"

namespace corvina {

QString CompleteImageAddress(const QString& relative, const ServiceHosts& hosts)
{
    static const QString kPhoto = QStringLiteral("/photo/");
    if (relative.indexOf(QLatin1Char('/'), 1) >= 0) {
        const qsizetype slash = relative.indexOf(QLatin1Char('/'));
        // The search skips index 0, so "/photo/a.jpg" goes to image host B.
        const QString& domain = relative.indexOf(kPhoto, 1) >= 0 ? hosts.imageHostA : hosts.imageHostB;
        return QStringLiteral("http://img") + relative.left(slash) + QLatin1Char('.') + domain + relative.mid(slash);
    }
    const QString& domain = relative.contains(kPhoto) ? hosts.imageHostA : hosts.imageHostB;
    return QStringLiteral("http://img.") + domain + relative;
}

} // namespace corvina
