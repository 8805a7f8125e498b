// The album grid's comma-separated export: the cleaning of each field, the
// GBK line bytes and the file that is either complete or not there.

#include "state/albumcsv.h"
#include "support/filesizelimit.h"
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
    // Fields a spreadsheet would run as a formula start with an apostrophe.
    {"formula equals", {QStringLiteral("=HYPERLINK(\"x\")")}, "'=HYPERLINK(\"\"x\"\"),"},
    {"formula plus", {QStringLiteral("+1")}, "'+1,"},
    {"formula minus", {QStringLiteral("-2+3")}, "'-2+3,"},
    {"formula at", {QStringLiteral("@SUM(A1)")}, "'@SUM(A1),"},
    {"formula tab", {QStringLiteral("\t=1")}, "'\t=1,"},
    {"formula carriage return", {QStringLiteral("\r=1")}, "'\r=1,"},
    {"formula after removed apostrophe", {QStringLiteral("'=1")}, "'=1,"},
    {"formula sign inside", {QStringLiteral("a=b-c")}, "a=b-c,"},
    {"blank before the sign", {QStringLiteral(" =1")}, " =1,"},
    {"formula before a comma", {QStringLiteral("=a,b")}, "'=a','b,"},
    {"number column untouched", {QStringLiteral("0001"), QStringLiteral("  -1")}, "0001,  -1,"},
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
    QString why;
    EXPECT_FALSE(WriteAlbumCsv(box.file(QStringLiteral("missing/out.csv")), {{QStringLiteral("a")}}, &why));
    EXPECT_FALSE(why.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(box.file(QStringLiteral("missing"))));

    // A path below a file: nothing is created beside that file either.
    box.write(QStringLiteral("plain"), "p");
    EXPECT_FALSE(WriteAlbumCsv(box.file(QStringLiteral("plain/out.csv")), {{QStringLiteral("a")}}));
    EXPECT_EQ(QDir(box.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("plain")});
}

// A full disk in the middle of an export: the reason is given and the
// earlier export stays whole.
TEST(AlbumCsv, AFailedWriteKeepsTheEarlierFile)
{
    test::Sandbox box;
    const QString path = box.file(QStringLiteral("相册.csv"));
    const QByteArray earlier = AlbumCsvBytes({{QStringLiteral("0001"), QStringLiteral("旧")}});
    box.write(QStringLiteral("相册.csv"), earlier);
    const QList<QStringList> rows(2000, QStringList{QStringLiteral("0001"), QString(40, QLatin1Char('x'))});
    QString why;
    {
        test::FileSizeLimit limit(4096);
        ASSERT_TRUE(limit.active());
        EXPECT_FALSE(WriteAlbumCsv(path, rows, &why));
    }
    EXPECT_FALSE(why.isEmpty());
    EXPECT_EQ(box.read(QStringLiteral("相册.csv")), earlier);
    EXPECT_EQ(QDir(box.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("相册.csv")});
}

} // namespace
} // namespace corvina
