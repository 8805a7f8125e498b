#include "text/wholefile.h"

#include "support/filesizelimit.h"
#include "support/sandbox.h"

#include <QFile>

#include <gtest/gtest.h>

namespace corvina {
namespace {

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Both writers replace a file whole; on a full disk the whole-file writer
// keeps the earlier file and the scratch writer leaves none, never a cut one.
TEST(WholeFile, ReplacesWholeOrLeavesNoCutFile)
{
    test::Sandbox box;
    const QString whole = box.path() + QStringLiteral("whole.bin");
    const QString scratch = box.path() + QStringLiteral("1.jpg");
    const QByteArray small(100, 'a');
    const QByteArray large(64 * 1024, 'b');
    ASSERT_TRUE(WriteWholeFile(whole, large));
    ASSERT_TRUE(WriteScratchFile(scratch, large));
    ASSERT_TRUE(WriteWholeFile(whole, small));
    ASSERT_TRUE(WriteScratchFile(scratch, small)); // a shorter file is cut to its size
    EXPECT_EQ(ReadAll(whole), small);
    EXPECT_EQ(ReadAll(scratch), small);

    test::FileSizeLimit limit(4096);
    ASSERT_TRUE(limit.active());
    QString why;
    EXPECT_FALSE(WriteWholeFile(whole, large, &why));
    EXPECT_FALSE(why.isEmpty());
    EXPECT_EQ(ReadAll(whole), small);
    EXPECT_FALSE(WriteScratchFile(scratch, large));
    EXPECT_FALSE(QFile::exists(scratch));
    EXPECT_FALSE(WriteScratchFile(box.path() + QStringLiteral("missing/2.jpg"), small));
}

} // namespace
} // namespace corvina
