/*
 * Gives the fuzz targets one temporary folder per process and, inside it, a program folder on
 * which Services can be started. ScratchFolder is the base on which WriteScratchFile and
 * ServiceAppFolder build their paths. A target constructs its Services on ServiceAppFolder first,
 * then hands them to PrepareServices for the page context.
 */
#include "fuzzsupport.h"

#include "settings/extensionsettings.h"
#include "settings/settingsfile.h"
#include "state/services.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace corvina::fuzz {

namespace {

void DropMessage(QtMsgType, const QMessageLogContext&, const QString&) {}

} // namespace

void Quiet()
{
    static const bool done = [] {
        qInstallMessageHandler(DropMessage);
        return true;
    }();
    (void)done;
}

QString ScratchFolder()
{
    // Made at the first call and shared by later ones; QTemporaryDir replaces the XXXXXX, so
    // parallel processes get separate folders.
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/corvina-fuzz-XXXXXX"));
    return dir.path() + QLatin1Char('/');
}

QString WriteScratchFile(const QString& name, const QByteArray& bytes)
{
    const QString path = ScratchFolder() + name;
    QFile file(path);
    // A short write ends the process just as a failed open does.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        Fail("cannot write a scratch file", __FILE__, __LINE__);
    return path;
}

QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened reads like an empty one.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString ServiceAppFolder()
{
    static const QString folder = [] {
        const QString path = ScratchFolder() + QStringLiteral("app/");
        // QFile creates no folders, so this comes before the write.
        QDir().mkpath(path);
        const QString ini = QStringLiteral("[网易相册]\n"
                                           "主站=photo.localhost:1\n"
                                           "个人站后缀=.blog.localhost:1\n"
                                           "图片站A=ph.localhost:1\n"
                                           "图片站B=bimg.localhost:1\n"
                                           "静态站=bst.localhost:1\n"
                                           "登录页=http://login.localhost:1/login\n");
        WriteScratchFile(QStringLiteral("app/") + QString::fromUtf16(kExtensionIniName), ini.toUtf8());
        return path;
    }();
    return folder;
}

PageContext PrepareServices(Services& services)
{
    services.settings().loadAndRewrite(); // no settings file there: the first-start defaults
    PageContext page;
    page.hosts = services.loadExtensionSettings().hosts;
    page.retry = services.retryRules();
    // The page only borrows the jar and the network, so both must outlive it.
    page.cookies = &services.cookies();
    page.network = &services.network();
    return page;
}

void Fail(const char* what, const char* file, int line)
{
    std::fprintf(stderr, "invariant broken at %s:%d: %s\n", file, line, what);
    // abort skips static destructors, so the scratch folder stays on disk.
    std::abort();
}

} // namespace corvina::fuzz
