#include "text/pathguard.h"

#include "support/sandbox.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace corvina {
namespace {

using namespace Qt::StringLiterals;

TEST(IsPlainName, OnlyOneEntryOfAFolder)
{
    for (const QString& name : {u"a"_s, u"..."_s, u".hidden"_s, u"a..b"_s, u"照片.jpg"_s, u" "_s})
        EXPECT_TRUE(IsPlainName(name)) << qPrintable(name);
    for (const QString& name :
         {QString(), u"."_s, u".."_s, u"a/b"_s, u"/"_s, u"../x"_s, u"a\\b"_s, QStringView(u"a\0b", 3).toString()})
        EXPECT_FALSE(IsPlainName(name)) << qPrintable(name);
}

TEST(IsInsideFolder, DotStepsAndLinksCannotLeadOut)
{
    test::Sandbox box;
    const QString root = box.path().chopped(1);
    const QString save = root + u"/save"_s;
    ASSERT_TRUE(QDir().mkpath(save + u"/album"_s));
    ASSERT_TRUE(QDir().mkpath(root + u"/outside"_s));
    ASSERT_TRUE(QFile::link(root + u"/outside"_s, save + u"/out"_s));
    ASSERT_TRUE(QFile::link(save + u"/album"_s, save + u"/in"_s));
    ASSERT_TRUE(QFile::link(root + u"/missing"_s, save + u"/album/dangling.jpg"_s));

    const struct {
        QString target;
        bool inside;
    } cases[] = {
        {save + u"/album/1.jpg"_s, true},
        {save + u"/new/deeper/1.jpg"_s, true}, // not created yet
        {save + u"/album/./1.jpg"_s, true},
        {save + u"/album/../1.jpg"_s, true},
        {save + u"/in/1.jpg"_s, true}, // a link that stays inside
        {save, false},                 // the folder itself
        {save + u"/"_s, false},
        {save + u"/.."_s, false},
        {save + u"/../save2/1.jpg"_s, false}, // a sibling that shares the prefix
        {save + u"/album/../../outside/1.jpg"_s, false},
        {save + u"/out/1.jpg"_s, false},          // a link that leads out
        {save + u"/out/../1.jpg"_s, false},       // ".." taken after the link
        {save + u"/album/dangling.jpg"_s, false}, // a write would create its target
        {QString(), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsInsideFolder(c.target, save), c.inside) << qPrintable(c.target);
    // The folder may be given through a link or with dot steps as well.
    EXPECT_TRUE(IsInsideFolder(save + u"/album/1.jpg"_s, root + u"/outside/../save/"_s));
}

// The check of a whole album's targets agrees with IsInsideFolder name by
// name: the first target outside is named, whichever entry of the album
// folder (a link out, a link in, a dangling link) or which folder (through a
// link, not there yet, leading out) makes it so.
TEST(FirstTargetOutside, AgreesWithTheCheckOfEachTarget)
{
    test::Sandbox box;
    const QString root = box.path().chopped(1);
    const QString save = root + u"/save"_s;
    ASSERT_TRUE(QDir().mkpath(save + u"/album"_s));
    ASSERT_TRUE(QDir().mkpath(root + u"/outside"_s));
    ASSERT_TRUE(QFile::link(root + u"/outside"_s, save + u"/out"_s));
    ASSERT_TRUE(QFile::link(save + u"/album"_s, save + u"/in"_s));
    ASSERT_TRUE(QFile::link(root + u"/outside/x.jpg"_s, save + u"/album/leads-out.jpg"_s));
    box.write(u"save/album/1.jpg"_s, "picture");
    ASSERT_TRUE(QFile::link(save + u"/album/1.jpg"_s, save + u"/album/stays-in.jpg"_s));
    ASSERT_TRUE(QFile::link(root + u"/missing"_s, save + u"/album/dangling.jpg"_s));

    const QStringList folders{save + u"/album/"_s,
                              save + u"/in/"_s,
                              save + u"/new/deeper/"_s,
                              save + u"/out/"_s,
                              save + u"/album/../../outside/"_s,
                              save + u"/"_s};
    const QList<QStringList> albums{
        {u"1.jpg"_s, u"2.jpg"_s, u"stays-in.jpg"_s},
        {u"1.jpg"_s, u"leads-out.jpg"_s, u"2.jpg"_s},
        {u"1.jpg"_s, u"dangling.jpg"_s},
        {u"1.jpg"_s, u".."_s},
        {u"1.jpg"_s, u"a/b.jpg"_s},
        {},
    };
    int outsides = 0;
    for (const QString& folder : folders) {
        for (const QStringList& names : albums) {
            std::optional<QString> expected;
            for (const QString& name : names) {
                if (!IsPlainName(name) || !IsInsideFolder(folder + name, save)) {
                    expected = folder + name;
                    break;
                }
            }
            outsides += expected ? 1 : 0;
            EXPECT_EQ(FirstTargetOutside(folder, names, save), expected)
                << qPrintable(folder + u" | "_s + names.join(u' '));
        }
    }
    EXPECT_GT(outsides, 10); // the table reaches both answers
    EXPECT_EQ(FirstTargetOutside(save + u"/album/"_s, {u"1.jpg"_s, u"leads-out.jpg"_s}, save),
              save + u"/album/leads-out.jpg"_s);
    EXPECT_EQ(FirstTargetOutside(save + u"/album/"_s, {u"1.jpg"_s, u"stays-in.jpg"_s}, save), std::nullopt);
}

} // namespace
} // namespace corvina
