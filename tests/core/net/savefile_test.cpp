// Bodies written to files: streamed under a temporary name, renamed over the
// target only when the exchange succeeds, and a failed write fails the exchange.

#include "net/httpclient.h"
#include "net/partfile.h"
#include "net/writefault.h"
#include "nettestsupport.h"
#include "support/sandbox.h"

#include <QDir>
#include <QFile>

#include <unistd.h>

#ifdef Q_OS_WIN
#include <windows.h>

#include <thread>
#endif

using namespace corvina;
using namespace corvina::test;

namespace {

QStringList folderEntries(const Sandbox& box)
{
    return QDir(box.path()).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::Dirs | QDir::NoDotAndDotDot);
}

} // namespace

TEST(SaveFile, BodyIsWrittenWholeAndNothingElseRemains)
{
    Sandbox box;
    HttpRequest request = fxRequest(QStringLiteral("/fx/body?size=300000&nolen=1"));
    request.savePath = box.file(QStringLiteral("相片 1.jpg"));
    HttpResponse response;
    ASSERT_TRUE(Fetch(request, response));
    EXPECT_EQ(box.read(QStringLiteral("相片 1.jpg")), bodyPattern(300000));
    EXPECT_TRUE(response.body.isEmpty());
    EXPECT_EQ(response.bodyBytes, 300000);
    EXPECT_EQ(folderEntries(box), QStringList{QStringLiteral("相片 1.jpg")});
}

// A picture deep in folders, its path past the 260 characters of MAX_PATH
// (Windows: the manifest declares long paths, Qt and the rename take them;
// Linux has no such limit): written, replaced by a second download, read.
TEST(SaveFile, PathsPastTwoHundredSixtyCharactersWork)
{
    Sandbox box;
    QString folder = box.path();
    while (folder.size() < 280)
        folder += QString(40, QChar(u'深')) + QLatin1Char('/');
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString target = folder + QStringLiteral("相片.jpg");
    ASSERT_GT(QDir::toNativeSeparators(target).size(), 260);
    for (const int size : {3000, 5000}) {
        SCOPED_TRACE(size);
        HttpRequest request = fxRequest(QStringLiteral("/fx/body?size=%1").arg(size));
        request.savePath = target;
        HttpResponse response;
        ASSERT_TRUE(Fetch(request, response));
        QFile file(target);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), bodyPattern(size));
        EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System),
                  QStringList{QStringLiteral("相片.jpg")});
    }
}

TEST(SaveFile, EmptyBodyMakesAnEmptyFile)
{
    Sandbox box;
    box.write(QStringLiteral("old.jpg"), "previous content");
    HttpRequest request = fxRequest(QStringLiteral("/fx/body?size=0"));
    request.savePath = box.file(QStringLiteral("old.jpg"));
    HttpResponse response;
    response.bodyBytes = 99;
    ASSERT_TRUE(FetchOnce(request, response));
    EXPECT_TRUE(QFile::exists(request.savePath));
    EXPECT_EQ(QFileInfo(request.savePath).size(), 0);
    EXPECT_EQ(response.bodyBytes, 0); // how callers see an empty body
    EXPECT_EQ(folderEntries(box).size(), 1);
}

TEST(SaveFile, FailedExchangesLeaveNoFileUnderTheTargetName)
{
    struct Case {
        const char* name;
        const char* query;
        std::uint32_t maxK;
    };
    const Case cases[] = {
        {"reset mid-body", "size=200000&reset_after=50000", 0},
        {"body shorter than announced", "size=200000&announce=400000", 0},
        {"stall mid-body", "size=200000&stall=50000", 0},
        {"too large while reading", "size=200000&nolen=1", 100},
        {"too large by announcement", "size=200000", 100},
    };
    for (const Case& c : cases) {
        Sandbox box;
        box.write(QStringLiteral("kept.jpg"), "earlier picture");
        HttpRequest request = fxRequest(QStringLiteral("/fx/body?") + QLatin1StringView(c.query), 500);
        request.maxSizeK = c.maxK;
        request.savePath = box.file(QStringLiteral("pic.jpg"));
        HttpResponse response;
        EXPECT_FALSE(FetchOnce(request, response)) << c.name;
        EXPECT_EQ(folderEntries(box), QStringList{QStringLiteral("kept.jpg")}) << c.name;

        // An existing file under the target name stays as it was.
        request.savePath = box.file(QStringLiteral("kept.jpg"));
        EXPECT_FALSE(FetchOnce(request, response)) << c.name;
        EXPECT_EQ(box.read(QStringLiteral("kept.jpg")), "earlier picture") << c.name;
        EXPECT_EQ(folderEntries(box).size(), 1) << c.name;
    }
}

TEST(SaveFile, TargetThatCannotBeWrittenFailsTheExchange)
{
    Sandbox box;
    QDir(box.path()).mkdir(QStringLiteral("a folder"));
    QStringList targets{box.file(QStringLiteral("missing/pic.jpg")), box.file(QStringLiteral("a folder")),
                        box.file(QStringLiteral("a folder/"))};
#ifndef Q_OS_WIN            // a folder's read-only attribute does not stop writes on Windows
    if (::geteuid() != 0) { // root writes into read-only folders anyway
        QDir(box.path()).mkdir(QStringLiteral("locked"));
        QFile::setPermissions(box.file(QStringLiteral("locked")), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        targets << box.file(QStringLiteral("locked/pic.jpg"));
    }
#endif
    for (const QString& target : targets) {
        HttpRequest request = fxRequest(QStringLiteral("/fx/body?size=5000"));
        request.savePath = target;
        HttpResponse response;
        EXPECT_FALSE(FetchOnce(request, response)) << target.toStdString();
    }
    EXPECT_TRUE(QFileInfo(box.file(QStringLiteral("a folder"))).isDir());
    QFile::setPermissions(box.file(QStringLiteral("locked")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

#ifdef Q_OS_WIN
// A virus scanner or a sync client holds a file open for a moment: the
// rename of the new file over the target waits for it (about two seconds)
// before it fails, and says why when it does.
TEST(SaveFile, RenameWaitsForAFileHeldOpenForAMoment)
{
    Sandbox box;
    box.write(QStringLiteral("target.jpg"), "old");
    const auto hold = [&](const QString& name) {
        return CreateFileW(reinterpret_cast<LPCWSTR>(QDir::toNativeSeparators(box.file(name)).utf16()), GENERIC_READ,
                           FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    };
    const struct {
        const char* held;
        const char* source;
        const char* target;
    } cases[] = {{"new.part", "new.part", "target.jpg"}, {"target.jpg", "newer.part", "target.jpg"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("held for half a second: ") + c.held);
        box.write(QString::fromLatin1(c.source), c.source);
        const HANDLE held = hold(QString::fromLatin1(c.held));
        ASSERT_NE(held, INVALID_HANDLE_VALUE);
        std::thread release([held] {
            Sleep(500);
            CloseHandle(held);
        });
        int error = 0;
        EXPECT_TRUE(
            net::replaceFile(box.file(QString::fromLatin1(c.source)), box.file(QString::fromLatin1(c.target)), &error))
            << error;
        release.join();
        EXPECT_EQ(box.read(QString::fromLatin1(c.target)), QByteArray(c.source));
    }
    {
        SCOPED_TRACE("held for good");
        box.write(QStringLiteral("newest.part"), "newest");
        const HANDLE held = hold(QStringLiteral("newest.part"));
        ASSERT_NE(held, INVALID_HANDLE_VALUE);
        int error = 0;
        EXPECT_FALSE(
            net::replaceFile(box.file(QStringLiteral("newest.part")), box.file(QStringLiteral("target.jpg")), &error));
        CloseHandle(held);
        EXPECT_TRUE(error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED) << error;
        EXPECT_EQ(box.read(QStringLiteral("target.jpg")), QByteArray("newer.part"));
    }
}
#endif
