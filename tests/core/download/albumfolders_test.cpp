// The album folders of a run: unique as a case-insensitive disk compares
// names, the ledger's word on whose folder is whose kept.

#include "download/albumfolders.h"
#include "support/qstringprinter.h"

#include <gtest/gtest.h>

namespace corvina {
namespace {

using namespace Qt::StringLiterals;

TEST(PlanAlbumFolders, UniqueAsTheDiskComparesAndTheLedgerDecidesWhoseAFolderIs)
{
    const struct {
        const char* name;
        std::vector<AlbumFolderWish> albums;
        QHash<QString, QString> recorded;
        QStringList onDisk;
        std::vector<QString> expected;
    } cases[] = {
        {"case apart",
         {{u"1"_s, u"Trip"_s}, {u"2"_s, u"trip"_s}, {u"3"_s, u"TRIP"_s}},
         {},
         {},
         {u"Trip"_s, u"trip (1)"_s, u"TRIP (2)"_s}},
        {"full folding", {{u"1"_s, u"Straße"_s}, {u"2"_s, u"STRASSE"_s}}, {}, {}, {u"Straße"_s, u"STRASSE (1)"_s}},
        {"a numbered name taken already",
         {{u"1"_s, u"a"_s}, {u"2"_s, u"A (1)"_s}, {u"3"_s, u"A"_s}},
         {},
         {},
         {u"a"_s, u"A (1)"_s, u"A (2)"_s}},
        {"no folder of its own", {{u"1"_s, QString()}, {u"2"_s, QString()}}, {}, {}, {QString(), QString()}},
        // The ledger keeps each album in the folder it saved into, whatever
        // the order of the list now.
        {"the ledger's folders first",
         {{u"1"_s, u"Trip"_s}, {u"2"_s, u"trip"_s}},
         {{u"2"_s, u"trip"_s}},
         {u"trip"_s},
         {u"Trip (1)"_s, u"trip"_s}},
        {"the service changed the case", {{u"1"_s, u"TRIP"_s}}, {{u"1"_s, u"trip"_s}}, {u"trip"_s}, {u"trip"_s}},
        // A folder on disk under another case is not taken without the
        // ledger's word; under the very spelling it is (made before the ledger).
        {"another case on disk", {{u"1"_s, u"Trip"_s}}, {}, {u"TRIP"_s}, {u"Trip (1)"_s}},
        {"the same spelling on disk", {{u"1"_s, u"Trip"_s}}, {}, {u"Trip"_s}, {u"Trip"_s}},
        {"another album's on disk", {{u"1"_s, u"Trip"_s}}, {{u"9"_s, u"Trip"_s}}, {u"Trip"_s}, {u"Trip (1)"_s}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PlanAlbumFolders(c.albums, c.recorded, c.onDisk), c.expected);
    }
}

TEST(RecordedAlbumFolder, TheFolderBetweenTheOwnerAndTheName)
{
    EXPECT_EQ(RecordedAlbumFolder(u"owner/Trip/1.jpg"_s, u"owner/"_s), std::optional<QString>(u"Trip"_s));
    EXPECT_EQ(RecordedAlbumFolder(u"owner/1.jpg"_s, u"owner/"_s), std::optional<QString>(QString()));
    EXPECT_EQ(RecordedAlbumFolder(u"Trip/1.jpg"_s, QString()), std::optional<QString>(u"Trip"_s));
    EXPECT_EQ(RecordedAlbumFolder(u"other/Trip/1.jpg"_s, u"owner/"_s), std::nullopt);
    EXPECT_EQ(RecordedAlbumFolder(u"owner/a/b/1.jpg"_s, u"owner/"_s), std::nullopt);
}

} // namespace
} // namespace corvina
