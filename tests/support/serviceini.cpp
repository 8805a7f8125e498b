#include "support/serviceini.h"

#include "settings/extensionsettings.h"
#include "settings/programsettings.h"
#include "support/standinserver.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace corvina::test {

void WriteServiceIni(const QString& appFolder, quint16 port, const QString& extraLines)
{
    const QString p = QString::number(port);
    // A single arg() call fills every %1, so port 8080 gives photo.localhost:8080 and likewise for
    // the other hosts. extraLines join afterwards, so a percent sign in them stays untouched.
    QString text = QStringLiteral("[网易相册]\n"
                                  "主站=photo.localhost:%1\n"
                                  "个人站后缀=.blog.localhost:%1\n"
                                  "图片站A=ph.localhost:%1\n"
                                  "图片站B=bimg.localhost:%1\n"
                                  "静态站=bst.localhost:%1\n"
                                  "登录页=http://login.localhost:%1/login\n")
                       .arg(p);
    text += extraLines;
    QString folder = appFolder;
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    QFile f(folder + QString::fromUtf16(kExtensionIniName));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << f.fileName().toStdString();
    f.write(text.toUtf8());
    if (!QFile::exists(ProgramSettingsPath(folder)))
        WriteQuickRetrySettings(folder);
}

void WriteQuickRetrySettings(const QString& appFolder)
{
    ProgramSettings settings = ProgramSettings::load(appFolder);
    settings.setPassingRetries(0);
    ASSERT_TRUE(settings.save(appFolder)) << appFolder.toStdString();
}

QString WithQuickRetries(const QString& appFolder)
{
    // A failed save ends only the called function, so the path is returned even then.
    WriteQuickRetrySettings(appFolder);
    return appFolder;
}

void WriteServiceIni(const QString& appFolder, const StandinServer& server, const QString& extraLines)
{
    WriteServiceIni(appFolder, server.port(), extraLines);
}

QString MakeServiceAppFolder(const QString& parent, const StandinServer& server)
{
    const QString appFolder = parent + QStringLiteral("app/");
    // The folder must exist before the INI is opened for writing.
    QDir().mkpath(appFolder);
    WriteServiceIni(appFolder, server);
    return appFolder;
}

} // namespace corvina::test
