// Bodies written to files: streamed under a temporary name, renamed over the
// target only when the exchange succeeds, and a failed write fails the exchange.

#include "net/httpclient.h"
#include "net/partfile.h"
#include "net/writefault.h"
#include "nettestsupport.h"
#include "support/fusedisk.h"
#include "support/sandbox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <iostream>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#ifdef Q_OS_WIN
#include <windows.h>

#include <thread>
#endif

using namespace corvina;
using namespace corvina::test;

namespace {

// Hidden and system entries and folders are listed too, so a leftover temporary file shows up
// whatever its name or attributes.
QStringList folderEntries(const Sandbox& box)
{
    return QDir(box.path()).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::Dirs | QDir::NoDotAndDotDot);
}

// The whole file, or nothing when it cannot be opened; closed on return.
QByteArray ReadWhole(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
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
    // Earlier content makes the check meaningful: size 0 afterwards means the empty body replaced
    // the file rather than being skipped as nothing to write.
    box.write(QStringLiteral("old.jpg"), "previous content");
    HttpRequest request = fxRequest(QStringLiteral("/fx/body?size=0"));
    request.savePath = box.file(QStringLiteral("old.jpg"));
    HttpResponse response;
    // A stale count, so the 0 expected below has to be set by the exchange and can't be a leftover
    // default.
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
    // The first three break off during the transfer, for example 200000 bytes sent where 400000
    // were announced. The last two exceed maxK: 200000 bytes is about 195 K against 100.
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
        // 500 ms instead of the default 3000 keeps the stalled case short, as it runs twice.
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

// The part file itself, in a folder that takes unnamed files (Linux) and
// on an exFAT disk that does not (FUSE): while it is written nothing stands
// under the target's name, a commit puts the bytes there whole (replacing an
// older file, with the permissions of a file made there otherwise), a part
// file dropped leaves the folder as it was, and the bytes can be read back
// before the commit.
TEST(SaveFile, PartFileShowsOnlyWholeBodiesUnderTheTargetName)
{
    Sandbox box;
    const test::FuseDisk disk(test::FuseDisk::Kind::Exfat);
    struct Folder {
        const char* what;
        QString path;
    };
    std::vector<Folder> folders{{"local folder", box.path()}};
    if (disk.mounted())
        folders.push_back({"exFAT disk", disk.mountPoint()});
    else
        std::cerr << "exFAT part skipped: " << disk.skipReason().toStdString() << '\n';
    const QByteArray body(70000, 'x');
    for (const Folder& folder : folders) {
        SCOPED_TRACE(folder.what);
        const QDir dir(folder.path);
        const auto entries = [&] { return dir.entryList(QDir::Files | QDir::Hidden | QDir::System); };
        const QString target = folder.path + QStringLiteral("pic.jpg");
        for (const QByteArray& earlier : {QByteArray(), QByteArray("older picture")}) {
            SCOPED_TRACE(earlier.isEmpty() ? "new name" : "over an older file");
            QFile::remove(target);
            if (!earlier.isEmpty()) {
                QFile old(target);
                ASSERT_TRUE(old.open(QIODevice::WriteOnly));
                old.write(earlier);
            }
            const QStringList before = entries();
            {
                net::PartFile part(target, true);
                ASSERT_TRUE(part.write(body.constData(), 30000));
                ASSERT_TRUE(part.write(body.constData() + 30000, body.size() - 30000));
                ASSERT_TRUE(part.settle());
                // Read and closed again: on Windows a file held open cannot
                // be renamed or replaced.
                EXPECT_EQ(ReadWhole(part.temporaryPath()), body) << part.temporaryPath().toStdString();
                if (part.isUnnamed()) {
                    EXPECT_EQ(entries(), before);
                } else {
                    EXPECT_EQ(entries().size(), before.size() + 1); // the hidden part file
                }
                EXPECT_EQ(ReadWhole(target), earlier);
                ASSERT_TRUE(part.commit()) << int(part.fault());
                EXPECT_EQ(part.print().size, body.size());
            }
            QFile saved(target);
            ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
            EXPECT_EQ(saved.readAll(), body);
            EXPECT_EQ(entries(), QStringList{QStringLiteral("pic.jpg")});
            {
                net::PartFile dropped(target);
                ASSERT_TRUE(dropped.write("partial", 7));
            }
            EXPECT_EQ(entries(), QStringList{QStringLiteral("pic.jpg")});
            QFile kept(target);
            ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
            EXPECT_EQ(kept.readAll(), body);
        }
#ifndef Q_OS_WIN
        // The umask decides, as for any file the program makes.
        const QString plain = folder.path + QStringLiteral("plain.jpg");
        QFile made(plain);
        ASSERT_TRUE(made.open(QIODevice::WriteOnly));
        made.close();
        struct stat a {
        }, b{};
        ASSERT_EQ(::stat(QFile::encodeName(target).constData(), &a), 0);
        ASSERT_EQ(::stat(QFile::encodeName(plain).constData(), &b), 0);
        EXPECT_EQ(a.st_mode, b.st_mode);
        QFile::remove(plain);
#endif
        QFile::remove(target);
    }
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
