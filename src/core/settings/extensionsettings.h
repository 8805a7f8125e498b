#pragma once

// The hand-editable file "下载器扩展设置.ini" in the program folder. It is
// read at the start of every album list run and every download run, so
// edits take effect without a restart. Besides the extension values it
// holds the host names of the outside services.

#include <QString>
#include <QStringList>

#include <cstdint>

namespace corvina {

inline constexpr char16_t kExtensionIniName[] = u"下载器扩展设置.ini";

struct ExtensionSettings {
    std::uint8_t v2Encoding = 0;       // TextEncoding
    std::uint8_t v3Encoding = 0;       // TextEncoding
    std::uint8_t originalNameMode = 0; // kept across loads when the file is missing
    std::uint8_t priceInName = 0;
    std::int32_t priceDelta = 0;
};

// Host names of the photo service and the configuration service. A value
// may carry a port ("photo.localhost:8080").
struct ServiceHosts {
    QString mainHost = QStringLiteral("photo.163.com");        // [网易相册] 主站
    QString memberSuffix = QStringLiteral(".blog.163.com");    // [网易相册] 个人站后缀, leading dot
    QString imageHostA = QStringLiteral("ph.126.net");         // [网易相册] 图片站A
    QString imageHostB = QStringLiteral("bimg.126.net");       // [网易相册] 图片站B
    QString staticHost = QStringLiteral("b.bst.126.net");      // [网易相册] 静态站
    QString loginPage = QStringLiteral("http://reg.163.com/"); // [网易相册] 登录页
    QStringList configAddresses;                               // [配置服务] 地址1..3

    // "http://" + mainHost
    QString mainRoot() const { return QStringLiteral("http://") + mainHost; }
};

// Refreshes the extension values and the service hosts from
// appFolder + "下载器扩展设置.ini". A missing file resets the values the
// reader owns (originalNameMode keeps its value) and restores the
// default hosts.
void LoadExtensionSettings(const QString& appFolder, ExtensionSettings& ext, ServiceHosts& hosts);

} // namespace corvina
