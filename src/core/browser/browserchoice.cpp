#include "browser/browserchoice.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace corvina {

namespace {

struct Known {
    const char* key;
    const char* name;
};

const Known kKnown[] = {
    {"edge", "Microsoft Edge"},
    {"chrome", "Google Chrome"},
    {"chromium", "Chromium"},
};

#ifdef Q_OS_WIN
const char* const kOrder[] = {"edge", "chrome", "chromium"};

QStringList Candidates(const QString& key)
{
    const QString programFiles = qEnvironmentVariable("ProgramFiles");
    const QString programFilesX86 = qEnvironmentVariable("ProgramFiles(x86)");
    const QString localAppData = qEnvironmentVariable("LOCALAPPDATA");
    QStringList found;
    auto add = [&found](const QString& base, const char* rest) {
        if (!base.isEmpty())
            found << QDir::fromNativeSeparators(base) + QLatin1Char('/') + QLatin1String(rest);
    };
    if (key == QLatin1String("edge")) {
        add(programFilesX86, "Microsoft/Edge/Application/msedge.exe");
        add(programFiles, "Microsoft/Edge/Application/msedge.exe");
    } else if (key == QLatin1String("chrome")) {
        add(programFiles, "Google/Chrome/Application/chrome.exe");
        add(programFilesX86, "Google/Chrome/Application/chrome.exe");
        add(localAppData, "Google/Chrome/Application/chrome.exe");
    } else {
        add(localAppData, "Chromium/Application/chrome.exe");
        add(programFiles, "Chromium/Application/chrome.exe");
    }
    return found;
}

QString Installed(const QString& key)
{
    for (const QString& path : Candidates(key)) {
        if (QFileInfo(path).isFile())
            return path;
    }
    return {};
}
#else
const char* const kOrder[] = {"chromium", "chrome", "edge"};

QString Installed(const QString& key)
{
    QStringList programs;
    if (key == QLatin1String("chromium"))
        programs = {QStringLiteral("chromium"), QStringLiteral("chromium-browser")};
    else if (key == QLatin1String("chrome"))
        programs = {QStringLiteral("google-chrome"), QStringLiteral("google-chrome-stable")};
    else
        programs = {QStringLiteral("microsoft-edge"), QStringLiteral("microsoft-edge-stable")};
    for (const QString& program : programs) {
        const QString path = QStandardPaths::findExecutable(program);
        if (!path.isEmpty())
            return QFileInfo(path).absoluteFilePath();
    }
    return {};
}
#endif

QString NameOf(const QString& key)
{
    for (const Known& k : kKnown) {
        if (key == QLatin1String(k.key))
            return QString::fromLatin1(k.name);
    }
    return key;
}

} // namespace

BrowserChoice FindChromiumBrowser(const QString& wantedText)
{
    const QString wanted = wantedText.trimmed();
    const QString key = wanted.toLower();
    BrowserChoice choice;
    if (wanted.isEmpty()) {
        for (const char* k : kOrder) {
            const QString path = Installed(QString::fromLatin1(k));
            if (!path.isEmpty())
                return {path, NameOf(QString::fromLatin1(k)), {}};
        }
        choice.error = QStringLiteral("没有找到可用于登录的浏览器（Chromium、Google Chrome 或 Microsoft Edge）。"
                                      "请安装其中一个，或用 --browser 指定浏览器程序的路径。");
        return choice;
    }
    for (const Known& k : kKnown) {
        if (key == QLatin1String(k.key)) {
            const QString path = Installed(key);
            if (path.isEmpty())
                choice.error = QStringLiteral("没有找到浏览器 %1。").arg(NameOf(key));
            else
                choice = {path, NameOf(key), {}};
            return choice;
        }
    }
    const QFileInfo file(wanted);
    if (!file.isFile() || !file.isExecutable()) {
        choice.error = QStringLiteral("浏览器程序不存在或不能运行：%1").arg(QDir::toNativeSeparators(wanted));
        return choice;
    }
    return {file.absoluteFilePath(), file.fileName(), {}};
}

QStringList ExtraBrowserArguments()
{
    const QString text = qEnvironmentVariable("CORVINA_BROWSER_ARGS").trimmed();
    if (text.isEmpty())
        return {};
    return QProcess::splitCommand(text);
}

} // namespace corvina
