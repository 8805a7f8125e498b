#include "net/tlstrust.h"

#include <QDir>
#include <QFile>

namespace corvina::net {

// Schannel verifies against Windows' own store, which the system keeps
// loaded; there is nothing to share. The CA cache options of libcurl's
// OpenSSL back end do not apply.
struct TlsTrust::Store {};

TlsTrust::TlsTrust(QString caFile) : m_caFile(std::move(caFile)) {}

TlsTrust::~TlsTrust() = default;

QString TlsTrust::apply(CURL* easy, bool /*secure*/)
{
    if (m_caFile.isEmpty())
        return {};
    if (!QFile::exists(m_caFile))
        return QStringLiteral("无法读取证书文件：") + m_caFile;
    const QByteArray path = QDir::toNativeSeparators(m_caFile).toUtf8();
    curl_easy_setopt(easy, CURLOPT_CAINFO, path.constData()); // libcurl copies it
    return {};
}

} // namespace corvina::net
