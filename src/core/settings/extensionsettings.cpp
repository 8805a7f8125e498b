#include "settings/extensionsettings.h"

#include "settings/ini.h"
#include "text/encoding.h"

#include <QFileInfo>

namespace corvina {

namespace {

const QString kSectionQzone = QStringLiteral("QQ空间");
const QString kSectionShop = QStringLiteral("淘宝");
const QString kSectionPhotos = QStringLiteral("网易相册");
const QString kSectionConfig = QStringLiteral("配置服务");

// The first word the value begins with, tested case-sensitively in this
// order; a value that begins with none of them is ANSI.
std::uint8_t encodingOf(const QString& value)
{
    struct Word {
        const char* text;
        TextEncoding encoding;
    };
    static constexpr Word kWords[] = {
        {"UTF8", kEncodingUtf8},
        {"ANSI", kEncodingAnsi},
        {"AUTO", kEncodingAuto},
        {"BIG5", kEncodingBig5},
    };
    for (const Word& word : kWords) {
        if (value.startsWith(QLatin1String(word.text)))
            return word.encoding;
    }
    return kEncodingAnsi;
}

// A set value replaces the default; an empty or missing one keeps it.
void readHost(const IniFile& ini, const QString& key, QString& host)
{
    const QString value = ini.GetString(kSectionPhotos, key).trimmed();
    if (!value.isEmpty())
        host = value;
}

ServiceHosts readHosts(const IniFile& ini)
{
    ServiceHosts hosts;
    readHost(ini, QStringLiteral("主站"), hosts.mainHost);
    readHost(ini, QStringLiteral("个人站后缀"), hosts.memberSuffix);
    // The suffix is appended to the member name; "blog.example" means ".blog.example".
    if (!hosts.memberSuffix.startsWith(QLatin1Char('.')))
        hosts.memberSuffix.prepend(QLatin1Char('.'));
    readHost(ini, QStringLiteral("图片站A"), hosts.imageHostA);
    readHost(ini, QStringLiteral("图片站B"), hosts.imageHostB);
    readHost(ini, QStringLiteral("静态站"), hosts.staticHost);
    readHost(ini, QStringLiteral("登录页"), hosts.loginPage);
    for (const QString& key : {QStringLiteral("地址1"), QStringLiteral("地址2"), QStringLiteral("地址3")}) {
        const QString value = ini.GetString(kSectionConfig, key).trimmed();
        if (!value.isEmpty())
            hosts.configAddresses.append(value);
    }
    return hosts;
}

} // namespace

void LoadExtensionSettings(const QString& appFolder, ExtensionSettings& ext, ServiceHosts& hosts)
{
    ext.v2Encoding = kEncodingAnsi;
    ext.v3Encoding = kEncodingAnsi;
    ext.priceInName = 0;
    ext.priceDelta = 0;

    QString path = appFolder;
    if (!path.isEmpty() && !path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    path += QString::fromUtf16(kExtensionIniName);
    if (!QFileInfo::exists(path)) {
        hosts = ServiceHosts{};
        return;
    }

    // A file that exists but cannot be read gives every key its default,
    // originalNameMode included.
    const IniFile ini(path);
    const QString ansi = QStringLiteral("ANSI");
    ext.v2Encoding = encodingOf(ini.GetString(kSectionQzone, QStringLiteral("V2编码"), ansi));
    ext.v3Encoding = encodingOf(ini.GetString(kSectionQzone, QStringLiteral("V3编码"), ansi));
    ext.originalNameMode = static_cast<std::uint8_t>(ini.GetInt(kSectionQzone, QStringLiteral("取原始名方式"), 1));
    ext.priceInName =
        ini.GetString(kSectionShop, QStringLiteral("图片名中是否有价格"), QStringLiteral("无")).startsWith(u'有') ? 1
                                                                                                                  : 0;
    // Read unsigned like every number of the file; "-5" comes back as -5.
    ext.priceDelta = static_cast<std::int32_t>(ini.GetInt(kSectionShop, QStringLiteral("价格增减"), 0));
    hosts = readHosts(ini);
}

} // namespace corvina
