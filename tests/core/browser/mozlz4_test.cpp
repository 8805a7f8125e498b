// Firefox's mozLz40 files: decoded only when the block gives exactly the
// size the header claims.

#include "browser/mozlz4.h"

#include <gtest/gtest.h>

namespace corvina {
namespace {

// "mozLz40\0", the size (little-endian), then the block: one sequence of
// literals only (token: length << 4), the form LZ4 ends every block with.
QByteArray File(quint32 claimed, const QByteArray& literals)
{
    QByteArray f("mozLz40\0", 8);
    for (int i = 0; i < 4; ++i)
        f.append(char((claimed >> (8 * i)) & 0xff));
    f.append(char(literals.size() << 4));
    f.append(literals);
    return f;
}

TEST(MozLz4, DecodesOnlyABlockOfTheClaimedSize)
{
    if (!CanDecodeMozLz4())
        GTEST_SKIP() << "built without liblz4";
    QString error;
    EXPECT_EQ(DecodeMozLz4(File(5, "hello"), &error), QByteArray("hello")) << error.toStdString();

    const struct {
        QByteArray file;
        const char* said;
    } bad[] = {
        {File(6, "hello"), "不符"},                          // claims more than the block holds
        {File(4, "hello"), "不符"},                          // claims less
        {File(0x7fffffff, "hello"), "不合理"},               // a size no session store has
        {QByteArray("mozLz40\0", 8), "不是"},                // no size
        {QByteArray("mozLz4x\0\5\0\0\0Phello", 15), "不是"}, // not the magic
        {File(5, "hel"), "不符"},                            // a block cut short
    };
    for (const auto& c : bad) {
        error.clear();
        EXPECT_TRUE(DecodeMozLz4(c.file, &error).isEmpty()) << c.said;
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.said))) << error.toStdString();
    }
}

} // namespace
} // namespace corvina
