// The cover preview against covers that misbehave: one that never ends,
// one that drips for ever, error pages in place of a cover; and the cover
// files of the last album list going when a new list run starts, the
// user's files in tmp/ staying.

#include "net/cookiejar.h"
#include "runs/listrun.h"
#include "runs/previewrun.h"
#include "state/coverfiles.h"
#include "state/services.h"
#include "support/qstringprinter.h"
#include "support/recordingui.h"
#include "support/sandbox.h"
#include "support/serviceini.h"
#include "support/standinserver.h"
#include "support/standinsuite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <chrono>

namespace corvina {
namespace {

using test::RecordingUi;
using test::Sandbox;

// The albums of the stand-in member "covertraps", by position.
enum Trap { kPlain = 0, kEndless = 1, kDrip = 2, kSlow = 3, kErrorPage = 4 };

class CoverPreview : public test::StandinSuite<> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server().ok());
        server().setLatency(0);
        test::WriteServiceIni(m_box.path(), server());
        m_services.settings().loadAndRewrite();
        m_services.setReady();
    }

    QString trapCover(int trap) const
    {
        return server().url(QStringLiteral("img5.ph.localhost"),
                            QStringLiteral("/photo/covertraps/covers/%1.jpg").arg(600000101 + trap));
    }
    void addAlbum(const QString& coverUrl)
    {
        AlbumRecord record;
        record.title = QStringLiteral("相册%1").arg(m_albums->size());
        record.coverUrl = coverUrl;
        m_albums->append(record);
    }
    // The fill in the preview mode on this thread, with parallel fetchers.
    void fill(int parallel)
    {
        PreviewFillInput input{true, {}, parallel};
        input.albums = m_albums;
        input.covers = &m_covers;
        m_control.start();
        RunPreviewFill(m_services, input, m_control, m_ui);
    }
    // A controller in the preview mode (its box checked over an empty
    // list), showing the albums added here from now on.
    void enterPreviewMode(PreviewRunController& controller)
    {
        ASSERT_EQ(controller.onPreviewBox(true), PreviewBoxResult::Started);
        controller.wait();
        m_ui.clearEvents();
        controller.setAlbums(m_albums);
    }
    // The files in the program folder's tmp/, sorted, without the record
    // of the covers written.
    QStringList coverFiles() const
    {
        QStringList files =
            QDir(m_box.path() + QStringLiteral("tmp")).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
        files.removeAll(QString::fromLatin1(kCoverRecordName));
        return files;
    }
    bool hasCoverRecord() const { return QFile::exists(m_box.path() + QStringLiteral("tmp/.covers-written")); }
    // The album whose cover was fetched, or -1 (a fill of fill()).
    int image(int index) const { return m_covers.has(index) ? index : -1; }
    // How often the stand-in was asked for this cover since the last clear.
    int requestsFor(const QString& url) const
    {
        const QByteArray path = url.mid(url.indexOf(QLatin1Char('/'), 7)).toUtf8();
        return int(server().requestLog().count(path));
    }

    Sandbox m_box;
    RecordingUi m_ui;
    CookieJar m_cookies;
    Services m_services{m_box.path(), m_cookies, &m_ui};
    std::shared_ptr<AlbumList> m_albums = std::make_shared<AlbumList>();
    CoverMarks m_covers;
    RunControl m_control;
};

// A cover without end is given up at the size limit: nothing of it reaches
// tmp/, the fill goes on and ends, and the next cover is shown.
TEST_F(CoverPreview, AnEndlessCoverIsCutAtTheSizeLimit)
{
    addAlbum(trapCover(kEndless));
    addAlbum(trapCover(kPlain));
    fill(2);

    EXPECT_EQ(m_ui.events(QStringLiteral("cover ")),
              QStringList{QStringLiteral("cover 1 ") + m_box.path() + QStringLiteral("tmp/1.jpg")});
    EXPECT_EQ(m_ui.addedIndices(), (std::vector<int>{0, 1}));
    EXPECT_EQ(coverFiles(), QStringList{QStringLiteral("1.jpg")});
    EXPECT_EQ(image(0), -1);
    EXPECT_EQ(image(1), 1);
    EXPECT_TRUE(m_control.isIdle());
}

// Covers of private albums need the login too: the fill fetches with the
// program's jar, on its own threads.
TEST_F(CoverPreview, CoversAreFetchedWithTheProgramsCookies)
{
    ASSERT_TRUE(m_cookies.addCookie(QStringLiteral("img5.ph.localhost"), QStringLiteral("/"), QStringLiteral("SESS"),
                                    QStringLiteral("cover")));
    addAlbum(server().url(QStringLiteral("img5.ph.localhost"), QStringLiteral("/fx/cookies")));
    fill(1);
    EXPECT_EQ(m_ui.coverBytes(0), QByteArray("SESS=cover"));
}

// Error pages are no covers: neither saved nor counted as fetched, so the
// next preview asks for them again. A picture that came with an error
// status and an answer with status 200 are kept as before.
TEST_F(CoverPreview, AnErrorPageIsNotKeptAndIsAskedForAgain)
{
    const QString server500 = trapCover(kErrorPage);
    const QString page404 =
        server().url(QStringLiteral("img12.ph.localhost"), QStringLiteral("/photo/demo/115/gone.jpg"));
    const QString text200 =
        server().url(QStringLiteral("img5.ph.localhost"), QStringLiteral("/photo/thirteen/covers/600000009.jpg"));
    addAlbum(server500);
    addAlbum(page404);
    addAlbum(text200);
    addAlbum(trapCover(kPlain));
    server().clearLog();
    fill(4);

    EXPECT_EQ(coverFiles(), (QStringList{QStringLiteral("2.jpg"), QStringLiteral("3.jpg")}));
    for (const int kept : {2, 3}) // the front end is handed what the file holds
        EXPECT_EQ(m_ui.coverBytes(kept), m_box.read(QStringLiteral("tmp/%1.jpg").arg(kept)));
    EXPECT_TRUE(m_ui.coverBytes(0).isEmpty());
    EXPECT_EQ(image(0), -1);
    EXPECT_EQ(image(1), -1);
    EXPECT_EQ(image(2), 2);
    EXPECT_EQ(m_ui.addedIndices(), (std::vector<int>{0, 1, 2, 3}));

    server().clearLog();
    fill(4);
    EXPECT_EQ(requestsFor(server500), 1);
    EXPECT_EQ(requestsFor(page404), 1);
    EXPECT_EQ(requestsFor(text200), 0);
    EXPECT_EQ(requestsFor(trapCover(kPlain)), 0);
}

// Covers that keep dripping hold nothing up: a stop request (the stop
// question's "是", closing the window) ends the fill within about a second,
// and the dripped bytes are not kept.
TEST_F(CoverPreview, AStopAbandonsTheCoversInFlight)
{
    addAlbum(trapCover(kDrip));
    addAlbum(trapCover(kDrip));
    addAlbum(trapCover(kSlow));
    PreviewRunController controller(m_services);
    controller.setAlbums(m_albums);
    ASSERT_EQ(controller.onPreviewBox(true), PreviewBoxResult::Started);
    // The slow cover arrives while the two others drip on.
    ASSERT_TRUE(test::waitFor([&] { return !m_ui.events(QStringLiteral("cover 2")).isEmpty(); }));
    ASSERT_EQ(m_ui.events(QStringLiteral("cover ")).size(), 1);
    ASSERT_TRUE(controller.isRunning());

    ASSERT_TRUE(controller.requestStop());
    // Ended by the stop, long before the covers' own deadline would have
    // ended the drips.
    EXPECT_TRUE(controller.waitFor(kCoverDeadline / 4));
    controller.wait();
    EXPECT_FALSE(controller.requestStop()); // idle again
    EXPECT_EQ(coverFiles(), QStringList{QStringLiteral("2.jpg")});
}

// A slow cover holds back no cell: every cell is shown when its album is
// reached, and the slow cover fills its cell in when it arrives.
TEST_F(CoverPreview, ASlowCoverHoldsBackNoCell)
{
    addAlbum(trapCover(kSlow));
    for (int i = 0; i < 4; ++i)
        addAlbum(trapCover(kPlain));
    fill(2);

    EXPECT_EQ(m_ui.addedIndices(), (std::vector<int>{0, 1, 2, 3, 4}));
    const QStringList events = m_ui.events();
    const auto at = [&events](const QString& prefix) {
        for (int i = 0; i < events.size(); ++i) {
            if (events[i].startsWith(prefix))
                return i;
        }
        return -1;
    };
    ASSERT_GE(at(QStringLiteral("cover 0 ")), 0);
    EXPECT_LT(at(QStringLiteral("added 4")), at(QStringLiteral("cover 0 ")));
    EXPECT_EQ(m_ui.events(QStringLiteral("cover ")).size(), 5);
}

// The covers of cells that are shown already (a list run in the preview
// mode): fetched without showing the cells a second time.
TEST_F(CoverPreview, CoversOnlyLeaveTheCellsAlone)
{
    addAlbum(trapCover(kPlain));
    addAlbum(trapCover(kErrorPage));
    PreviewRunController controller(m_services);
    enterPreviewMode(controller);
    ASSERT_TRUE(controller.fetchCovers());
    EXPECT_FALSE(controller.fetchCovers()); // one fill at a time
    controller.wait();
    EXPECT_TRUE(m_ui.addedIndices().empty());
    EXPECT_EQ(m_ui.events(QStringLiteral("cover ")).size(), 1);
    // A second fetch asks only for the cover that did not come.
    server().clearLog();
    ASSERT_TRUE(controller.fetchCovers());
    controller.wait();
    EXPECT_EQ(requestsFor(trapCover(kPlain)), 0);
    EXPECT_EQ(requestsFor(trapCover(kErrorPage)), 1);
    ASSERT_EQ(controller.onPreviewBox(false), PreviewBoxResult::Started);
    controller.wait();
    EXPECT_FALSE(controller.fetchCovers()); // not in the list mode
}

// tmp/ is the user's too: files named like covers ("3.jpg", "0.jpg" where
// album 0's cover would go, a backup, a scratch-like name) outlive a
// preview fill and the next album list run; the covers this program wrote
// go, and album 0's cover took a free name beside the user's file.
TEST_F(CoverPreview, ListRunsRemoveOnlyTheCoversThisProgramWrote)
{
    const QStringList userFiles{"0.jpg", "1.jpg.a1B2c3", "12.jpg.bak", "3.jpg", "keep.txt"};
    for (const QString& name : userFiles)
        m_box.write(QStringLiteral("tmp/") + name, "the user's " + name.toUtf8());
    addAlbum(trapCover(kPlain));
    addAlbum(trapCover(kPlain));
    fill(2);

    EXPECT_EQ(image(0), 0);
    EXPECT_EQ(image(1), 1);
    EXPECT_EQ(m_ui.events(QStringLiteral("cover 0 ")),
              QStringList{QStringLiteral("cover 0 ") + m_box.path() + QStringLiteral("tmp/0-1.jpg")});
    EXPECT_TRUE(hasCoverRecord());
    EXPECT_EQ(coverFiles(),
              (QStringList{"0-1.jpg", "0.jpg", "1.jpg", "1.jpg.a1B2c3", "12.jpg.bak", "3.jpg", "keep.txt"}));

    ListRunController lists(m_services);
    for (int run = 0; run < 2; ++run) { // the second run finds no record
        m_ui.setAddress(server().url(QStringLiteral("photo.localhost"), QStringLiteral("/empty")));
        ASSERT_TRUE(lists.onListButton(m_ui.listInput()));
        lists.wait();
        EXPECT_EQ(coverFiles(), userFiles);
        EXPECT_FALSE(hasCoverRecord());
    }
    for (const QString& name : userFiles)
        EXPECT_EQ(m_box.read(QStringLiteral("tmp/") + name), "the user's " + name.toUtf8()) << name.toStdString();
}

// The list runs of a watch run show no covers: the covers of the window's
// list stay in tmp/.
TEST_F(CoverPreview, AWatchRunsListLeavesTheCoversAlone)
{
    addAlbum(trapCover(kPlain));
    fill(1);
    ASSERT_EQ(coverFiles(), QStringList{"0.jpg"});
    ListRunInput input;
    input.address = server().url(QStringLiteral("photo.localhost"), QStringLiteral("/empty"));
    input.watchRun = true;
    RunControl control;
    control.start();
    RunAlbumList(m_services, input, control, m_ui);
    EXPECT_EQ(coverFiles(), QStringList{"0.jpg"});
    EXPECT_TRUE(hasCoverRecord());
}

} // namespace
} // namespace corvina
