// The album grid's comma-separated export: the cleaning of each field, the
// GBK line bytes and the file that is either complete or not there.

#include "state/albumcsv.h"
#include "support/sandbox.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace corvina {
namespace {

struct CsvCase {
    const char* name;
    QStringList cells;
    QByteArray line; // without CR LF
};

class AlbumCsvLine : public testing::TestWithParam<CsvCase> {};

TEST_P(AlbumCsvLine, CellsBecomeOneCleanedGbkLine)
{
    const CsvCase& c = GetParam();
    EXPECT_EQ(AlbumCsvBytes({c.cells}), c.line + "\r\n");
}

const CsvCase kCases[] = {
    {"plain",
     {QStringLiteral("0001"), QStringLiteral("Travel"), QStringLiteral("   6"), QString()},
     "0001,Travel,   6,,"},
    {"quote doubled, not enclosed", {QStringLiteral("say \"hi\"")}, "say \"\"hi\"\","},
    {"comma between apostrophes", {QStringLiteral("a,b")}, "a','b,"},
    {"apostrophes removed", {QStringLiteral("it's 'x'")}, "its x,"},
    // The apostrophes that stand for a comma are added after the removal.
    {"apostrophe beside a comma", {QStringLiteral("x',y")}, "x','y,"},
    {"quote and comma", {QStringLiteral("\"a,b\"")}, "\"\"a','b\"\","},
    {"Chinese text in GBK",
     {QStringLiteral("春天的花"), QStringLiteral("加密相册")},
     QByteArray("\xb4\xba\xcc\xec\xb5\xc4\xbb\xa8,\xbc\xd3\xc3\xdc\xcf\xe0\xb2\xe1,")},
    {"characters GBK lacks", {QStringLiteral("한글"), QString::fromUtf8("\xf0\x9f\x98\x80")}, "??,?,"},
    {"every column, the empty ones too", {QString(), QString(), QString()}, ",,,"},
};

INSTANTIATE_TEST_SUITE_P(Fields, AlbumCsvLine, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<CsvCase>& param) {
                             std::string name = param.param.name;
                             for (char& ch : name) {
                                 if (!std::isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             }
                             return name;
                         });

TEST(AlbumCsv, RowsInOrderWithCrLfAndNoHeaderOrByteOrderMark)
{
    const QByteArray bytes =
        AlbumCsvBytes({{QStringLiteral("0002"), QStringLiteral("B")}, {QStringLiteral("0001"), QStringLiteral("A")}});
    EXPECT_EQ(bytes, QByteArray("0002,B,\r\n0001,A,\r\n"));
    EXPECT_TRUE(AlbumCsvBytes({}).isEmpty());
}

TEST(AlbumCsv, WritesAndReplacesTheFile)
{
    test::Sandbox box;
    const QString path = box.file(QStringLiteral("相册.csv"));
    box.write(QStringLiteral("相册.csv"), QByteArray(1000, 'x'));
    ASSERT_TRUE(WriteAlbumCsv(path, {{QStringLiteral("a")}}));
    EXPECT_EQ(box.read(QStringLiteral("相册.csv")), QByteArray("a,\r\n"));
    // No rows below the header: an empty file.
    ASSERT_TRUE(WriteAlbumCsv(path, {}));
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_TRUE(box.read(QStringLiteral("相册.csv")).isEmpty());
    // Nothing but the file itself is left in the folder.
    EXPECT_EQ(QDir(box.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("相册.csv")});
}

TEST(AlbumCsv, AFileThatCannotBeCreatedLeavesNothing)
{
    test::Sandbox box;
    EXPECT_FALSE(WriteAlbumCsv(box.file(QStringLiteral("missing/out.csv")), {{QStringLiteral("a")}}));
    EXPECT_FALSE(QFileInfo::exists(box.file(QStringLiteral("missing"))));

    // A path below a file: nothing is created beside that file either.
    box.write(QStringLiteral("plain"), "p");
    EXPECT_FALSE(WriteAlbumCsv(box.file(QStringLiteral("plain/out.csv")), {{QStringLiteral("a")}}));
    EXPECT_EQ(QDir(box.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("plain")});
}

} // namespace
} // namespace corvina
