/*
 * Checks how LoadExtensionSettings turns the extension INI in a program folder into encoding
 * codes, name and price values, and service hosts. The fixture writes the file in a chosen byte
 * form, then loads it over stale values, so a field that the load should have set but skipped
 * shows up. Within a test the order matters: writeIni comes before load, and another writeIni
 * changes what the next load sees. Expected hosts are taken from a default-constructed
 * ServiceHosts instead of repeated literals.
 */
#include "settings/extensionsettings.h"

#include "inibytes.h"
#include "support/sandbox.h"

#include <QFile>

#include <gtest/gtest.h>

namespace corvina {
namespace {

using test::IniEncoding;
using test::Sandbox;

// A program folder whose extension INI the tests rewrite.
class ExtensionSettingsTest : public testing::Test {
protected:
    void writeIni(const QString& text, IniEncoding encoding = IniEncoding::Utf8)
    {
        m_box.write(QString::fromUtf16(kExtensionIniName), test::iniBytes(text, encoding));
    }
    // Loads over values that no rule produces, so a value left unset shows.
    void load()
    {
        // 99 differs from the encoding codes 0, 2, 8 and 16 and from the name modes the cases
        // below expect.
        m_ext.v2Encoding = 99;
        m_ext.v3Encoding = 99;
        m_ext.originalNameMode = 99;
        m_ext.priceInName = 99;
        m_ext.priceDelta = 99;
        // A stale host and a stale address have to vanish on each load. Without the address, a
        // loader that appends to the list instead of replacing it would go unnoticed.
        m_hosts.mainHost = QStringLiteral("stale.example");
        m_hosts.configAddresses = QStringList{QStringLiteral("http://stale.example/")};
        LoadExtensionSettings(m_box.path(), m_ext, m_hosts);
    }

    Sandbox m_box;
    // Both results outlive a single load, so a test that loads twice starts the second time from
    // the first results plus the stale values above.
    ExtensionSettings m_ext;
    ServiceHosts m_hosts;
};

// configAddresses is checked for being empty because its default is no address at all.
void expectDefaultHosts(const ServiceHosts& hosts)
{
    const ServiceHosts defaults;
    EXPECT_EQ(hosts.mainHost, defaults.mainHost);
    EXPECT_EQ(hosts.memberSuffix, defaults.memberSuffix);
    EXPECT_EQ(hosts.imageHostA, defaults.imageHostA);
    EXPECT_EQ(hosts.imageHostB, defaults.imageHostB);
    EXPECT_EQ(hosts.staticHost, defaults.staticHost);
    EXPECT_EQ(hosts.loginPage, defaults.loginPage);
    EXPECT_TRUE(hosts.configAddresses.isEmpty());
}

// originalNameMode is the exception: without a file it keeps the 99 that load put there, while the
// other numbers drop to 0.
TEST_F(ExtensionSettingsTest, MissingFileResetsValuesButKeepsTheNameMode)
{
    load();
    EXPECT_EQ(m_ext.v2Encoding, 0);
    EXPECT_EQ(m_ext.v3Encoding, 0);
    EXPECT_EQ(m_ext.originalNameMode, 99);
    EXPECT_EQ(m_ext.priceInName, 0);
    EXPECT_EQ(m_ext.priceDelta, 0);
    expectDefaultHosts(m_hosts);
}

// The key stands in a section the loader does not use for it, so UTF8 must not reach v2Encoding.
TEST_F(ExtensionSettingsTest, FileWithoutTheKeysGivesEveryDefault)
{
    writeIni(QStringLiteral("; nothing here\n[其他]\nV2编码=UTF8\n"));
    load();
    EXPECT_EQ(m_ext.v2Encoding, 0);
    EXPECT_EQ(m_ext.v3Encoding, 0);
    EXPECT_EQ(m_ext.originalNameMode, 1); // the key's default, not the value kept
    EXPECT_EQ(m_ext.priceInName, 0);
    EXPECT_EQ(m_ext.priceDelta, 0);
    expectDefaultHosts(m_hosts);
}

// The value is trimmed and judged by its first letters: UTF8-BOM gives 2 and BIG5-HKSCS gives 8.
// XUTF8 has the word in the wrong place, utf8 has the wrong case and UTF-8 has a hyphen, so all
// three give 0.
TEST_F(ExtensionSettingsTest, EncodingWordsAreTestedAtTheStartCaseSensitively)
{
    struct Case {
        const char* value;
        std::uint8_t expected;
    };
    const Case cases[] = {
        {"UTF8", 2}, {"utf8", 0},       {"UTF8-BOM", 2},  {"ANSI", 0},  {"AUTO", 16}, {"AUTOUTF8", 16}, {"BIG5", 8},
        {"Big5", 0}, {"BIG5-HKSCS", 8}, {"  AUTO  ", 16}, {"XUTF8", 0}, {"UTF-8", 0}, {"", 0},
    };
    for (const Case& c : cases) {
        // Each value is tried under both keys with just one of them in the file, so swapped fields
        // would show.
        for (const bool v3 : {false, true}) {
            SCOPED_TRACE(testing::Message() << (v3 ? "V3编码" : "V2编码") << " = '" << c.value << "'");
            writeIni(QStringLiteral("[QQ空间]\n%1=%2\n")
                         .arg(v3 ? QStringLiteral("V3编码") : QStringLiteral("V2编码"), QString::fromUtf8(c.value)));
            load();
            EXPECT_EQ(v3 ? m_ext.v3Encoding : m_ext.v2Encoding, c.expected);
            EXPECT_EQ(v3 ? m_ext.v2Encoding : m_ext.v3Encoding, 0); // the other key is missing: ANSI
        }
    }
}

TEST_F(ExtensionSettingsTest, NumbersAndThePriceFlag)
{
    struct Case {
        const char* name;
        const char* line; // nullptr: key missing
        std::uint8_t mode;
        std::uint8_t price;
        std::int32_t delta;
    };
    // The name mode keeps the low eight bits: 258 = 256 + 2 gives 2, and -1 gives 255. The price
    // change is a signed 32-bit number, so 4294967295 becomes -1. An empty value gives the
    // default, text without leading digits gives 0. The price flag needs 有 at the start, hence 没有
    // gives 0.
    const Case cases[] = {
        {"all missing", nullptr, 1, 0, 0},
        {"empty values", "取原始名方式=\n[淘宝]\n图片名中是否有价格=\n价格增减=", 1, 0, 0},
        {"plain", "取原始名方式=3\n[淘宝]\n图片名中是否有价格=有\n价格增减=12", 3, 1, 12},
        {"8-bit mode, price text", "取原始名方式=258\n[淘宝]\n图片名中是否有价格=有价格\n价格增减=-5", 2, 1, -5},
        {"not numbers", "取原始名方式=x\n[淘宝]\n图片名中是否有价格=无\n价格增减=abc", 0, 0, 0},
        {"largest numbers", "取原始名方式=-1\n[淘宝]\n图片名中是否有价格=没有\n价格增减=4294967295", 255, 0, -1},
        {"blanks around", "取原始名方式 =  7 \n[淘宝]\n 图片名中是否有价格 = 有 \n价格增减= 20元", 7, 1, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The case text continues the [QQ空间] section, so the name mode must come first, before
        // [淘宝] opens. A null line leaves the section empty.
        writeIni(QStringLiteral("[QQ空间]\n") + (c.line ? QString::fromUtf8(c.line) : QString()) + u'\n');
        load();
        EXPECT_EQ(m_ext.originalNameMode, c.mode);
        EXPECT_EQ(m_ext.priceInName, c.price);
        EXPECT_EQ(m_ext.priceDelta, c.delta);
    }
}

TEST_F(ExtensionSettingsTest, ServiceHostsFromTheFile)
{
    writeIni(QStringLiteral("[网易相册]\n"
                            "主站=photo.localhost:8080\n"
                            "个人站后缀=blog.localhost:8080\n" // the leading dot is added
                            "图片站A=ph.localhost:8080\n"
                            "图片站B=\n" // empty: default kept
                            "登录页=http://login.localhost:8080/login\n"
                            "[配置服务]\n"
                            "地址1=http://config.localhost:8080/a.htm\n"
                            "地址2=\n"
                            "地址3=http://127.0.0.1:9/c?x=1\n"),
             IniEncoding::Gbk);
    load();
    const ServiceHosts defaults;
    EXPECT_EQ(m_hosts.mainHost, QStringLiteral("photo.localhost:8080"));
    EXPECT_EQ(m_hosts.mainRoot(), QStringLiteral("http://photo.localhost:8080"));
    EXPECT_EQ(m_hosts.memberSuffix, QStringLiteral(".blog.localhost:8080"));
    EXPECT_EQ(m_hosts.imageHostA, QStringLiteral("ph.localhost:8080"));
    EXPECT_EQ(m_hosts.imageHostB, defaults.imageHostB);
    EXPECT_EQ(m_hosts.staticHost, defaults.staticHost); // key missing
    EXPECT_EQ(m_hosts.loginPage, QStringLiteral("http://login.localhost:8080/login"));
    // The empty 地址2 is skipped without ending the list, so 地址3 comes right after 地址1.
    EXPECT_EQ(m_hosts.configAddresses, (QStringList{QStringLiteral("http://config.localhost:8080/a.htm"),
                                                    QStringLiteral("http://127.0.0.1:9/c?x=1")}));

    // Hosts are read afresh each time: a file without them, or no file, restores every default.
    writeIni(QStringLiteral("[网易相册]\n个人站后缀=.blog.example\n"), IniEncoding::Utf16Le);
    load();
    EXPECT_EQ(m_hosts.memberSuffix, QStringLiteral(".blog.example"));
    EXPECT_EQ(m_hosts.mainHost, defaults.mainHost);
    EXPECT_TRUE(m_hosts.configAddresses.isEmpty());
    // If the removal failed, the load would still read the previous file with its own member
    // suffix.
    ASSERT_TRUE(QFile::remove(m_box.file(QString::fromUtf16(kExtensionIniName))));
    load();
    expectDefaultHosts(m_hosts);
}

TEST_F(ExtensionSettingsTest, ProgramFolderWithoutTrailingSeparator)
{
    writeIni(QStringLiteral("[QQ空间]\nV2编码=BIG5\n"), IniEncoding::Utf8Bom);
    QString folder = m_box.path();
    // Drops the separator at the end of the sandbox path. The loader has to supply one itself, or
    // it would not find the file and the value 8 would not appear.
    folder.chop(1);
    LoadExtensionSettings(folder, m_ext, m_hosts);
    EXPECT_EQ(m_ext.v2Encoding, 8);
}

} // namespace
} // namespace corvina
