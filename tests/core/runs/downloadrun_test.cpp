// The download run's frame without the service: save path checks, the
// chosen albums, the window state around a run and the button.

#include "net/cookiejar.h"
#include "runs/downloadrun.h"
#include "state/services.h"
#include "support/recordingui.h"
#include "support/sandbox.h"

#include <QDir>

#include <gtest/gtest.h>

namespace corvina {
namespace {

using test::RecordingUi;
using test::Sandbox;

class DownloadRunFrameTest : public ::testing::Test {
protected:
    DownloadRunFrameTest() : services(box.path(), cookies, &ui) { services.setReady(); }

    void addAlbums(int n)
    {
        for (int i = 0; i < n; ++i) {
            AlbumRecord record;
            record.title = QStringLiteral("相册%1").arg(i);
            albums->append(record);
        }
    }
    // What the window hands to the button: the list run's albums and owner.
    DownloadRunInput input() const
    {
        ListRunResult listed;
        listed.albums = albums;
        listed.owner = owner;
        return ui.downloadInput(listed, services.settings());
    }
    // RunDownload as the button starts it, on this thread.
    void run()
    {
        control.start();
        RunDownload(services, input(), control, ui);
    }

    Sandbox box;
    RecordingUi ui;
    CookieJar cookies;
    Services services;
    std::shared_ptr<AlbumList> albums = std::make_shared<AlbumList>();
    AlbumOwner owner;
    RunControl control;
};

TEST_F(DownloadRunFrameTest, SavePathChecksEndTheRunBeforeTheWindowChanges)
{
    box.write(QStringLiteral("file"), "not a folder");
    struct Case {
        QString savePath;
        QStringList messages;
    };
    const Case cases[] = {
        {QString(), {QStringLiteral("|请先设置保存路径")}},
        {QStringLiteral("   "), {QStringLiteral("|请先设置保存路径")}},
        // A level that is a file: the failing folder is named, then the run's own message.
        {box.path() + QStringLiteral("file/sub"),
         {QStringLiteral("|") + QDir::toNativeSeparators(box.path() + QStringLiteral("file")),
          QStringLiteral("|请检测设置的保存路径是否有误")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.savePath.toStdString());
        ui.clearEvents();
        ui.setSavePath(c.savePath);
        run();
        EXPECT_EQ(ui.messages(), c.messages);
        EXPECT_TRUE(control.isIdle());
        // Never Running, no status text.
        EXPECT_TRUE(ui.events(QStringLiteral("run ")).isEmpty());
        EXPECT_TRUE(ui.events(QStringLiteral("status")).isEmpty());
    }
}

TEST_F(DownloadRunFrameTest, SaveFolderGetsOwnerFolderAndIsCreated)
{
    owner.folder = QStringLiteral("member/");
    ui.setSavePath(QStringLiteral("  ") + box.path() + QStringLiteral("a/b  "));
    services.settings().setOptions(kCurrentSite, Option::OpenFolder);
    run(); // no album chosen
    EXPECT_TRUE(QFileInfo(box.path() + QStringLiteral("a/b/member")).isDir());
    EXPECT_EQ(ui.messages(), QStringList{QStringLiteral("|请先选择要下载的相册")});
    // The run still ends normally, and with nothing listed opens no folder.
    EXPECT_EQ(ui.textOf(StatusLine::Phase), QStringLiteral("下载完毕"));
    EXPECT_TRUE(ui.events(QStringLiteral("open folder")).isEmpty());
    EXPECT_TRUE(control.isIdle());
}

TEST_F(DownloadRunFrameTest, WindowStateDuringTheRun)
{
    ui.setSavePath(box.path());
    run();
    // What the window locks during the run follows from these two (RunPresenter).
    EXPECT_EQ(ui.events(QStringLiteral("run ")),
              QStringList({QStringLiteral("run download running"), QStringLiteral("run download idle")}));
    EXPECT_EQ(ui.events(QStringLiteral("status1 ")).last(), QStringLiteral("status1 下载完毕"));
    EXPECT_EQ(ui.textOf(StatusLine::Progress), QString());
}

TEST_F(DownloadRunFrameTest, ChosenAlbumsInListAndPreviewMode)
{
    addAlbums(7);
    struct Case {
        bool preview;
        std::vector<SelectedAlbum> picks;
        std::vector<std::uint32_t> chosen;
    };
    const Case cases[] = {
        // List mode: every selected row, in grid order (also a sorted grid).
        {false, {{-1, 4}, {-1, 0}, {-1, 6}}, {4, 0, 6}},
        // Preview mode, 6 columns: cells 7 to 11 of the second row are empty.
        {true, {{0, 0}, {6, 6}, {7, 0}, {11, 3}}, {0, 6}},
        // A cell inside the albums that names an index beyond them.
        {true, {{2, 2}, {3, 9}}, {2}},
        {true, {}, {}},
    };
    for (const Case& c : cases) {
        ui.setPreviewGrid(c.preview);
        ui.setSelectedAlbums(c.picks);
        EXPECT_EQ(CollectChosenAlbums(input()), c.chosen);
    }
}

TEST_F(DownloadRunFrameTest, APickBeyondTheListReadsNothing)
{
    addAlbums(1);
    ui.setSavePath(box.path());
    ui.setSelectedAlbums({{-1, 5}});
    run();
    EXPECT_TRUE(ui.events(QStringLiteral("status2 已获取到")).isEmpty());
    EXPECT_TRUE(ui.messages().isEmpty());
    EXPECT_TRUE(QDir(box.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
}

TEST_F(DownloadRunFrameTest, ButtonStartsStopsAndReportsAThreadThatCannotStart)
{
    DownloadRunController controller(services);
    controller.setFailThreadStartForTest(true);
    EXPECT_FALSE(controller.onDownloadButton(input()));
    EXPECT_EQ(ui.messages(), QStringList{QStringLiteral("|Create thread:DownPicFunc failed.")});
    EXPECT_FALSE(controller.requestStop()); // back to idle: nothing to stop
    controller.setFailThreadStartForTest(false);
    ui.clearEvents();

    // A press while a run is busy asks it (and its pool) to stop: a run
    // asked before its first album reads none.
    addAlbums(2);
    ui.setSelectedAlbums({{-1, 0}, {-1, 1}});
    ui.setSavePath(box.path());
    bool pressAccepted = true;
    ui.setHook([&](const QString& event) {
        if (event == QStringLiteral("run download running"))
            pressAccepted = controller.onDownloadButton(input());
    });
    EXPECT_TRUE(controller.onDownloadButton(input()));
    controller.wait();
    ui.setHook({});
    EXPECT_FALSE(pressAccepted);
    EXPECT_FALSE(controller.isRunning());
    EXPECT_FALSE(controller.requestStop());
    EXPECT_TRUE(controller.lastResult().stopped);
    EXPECT_TRUE(ui.events(QStringLiteral("status1 正在下载")).isEmpty());
    EXPECT_EQ(ui.events(QStringLiteral("run ")),
              QStringList({QStringLiteral("run download running"), QStringLiteral("run download stopping"),
                           QStringLiteral("run download idle")}));
    EXPECT_EQ(ui.textOf(StatusLine::Phase), QStringLiteral("已停止"));
    EXPECT_TRUE(ui.messages().isEmpty());
}

} // namespace
} // namespace corvina
