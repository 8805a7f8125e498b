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

} // namespace
} // namespace corvina
