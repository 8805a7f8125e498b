/*
 * Runs the login exchange as a chain of blocking dialogs: question, file picker, import, result
 * box. Both login requests of the desktop end in the same function, which works on the jar held by
 * reference, so imported cookies are there for whoever shares that jar. Declining the question or
 * the file picker ends the chain with 0 before the jar is touched.
 */
#include "gui/cookieimportlogin.h"

#include "net/cookiejar.h"

#include <QDir>

namespace corvina::gui {

namespace {

const QString kCaption = QStringLiteral("登录");

QString ImportQuestion()
{
    return QStringLiteral("已在浏览器中打开登录页面。\n\n"
                          "请在浏览器中登录，然后用浏览器的 Cookie 导出扩展把这个网站的 Cookie 导出为 "
                          "cookies.txt 文件（Netscape 格式，方法见帮助页面“登录”一节）。\n\n"
                          "现在导入 cookies.txt 文件吗？");
}

} // namespace

QString CookieImportResultText(int added, const QString& path)
{
    const QString file = QDir::toNativeSeparators(path);
    // Negative and zero are told apart because the remedies differ: one file could not be read,
    // the other held nothing usable.
    if (added < 0)
        return QStringLiteral("无法读取文件：\n%1").arg(file);
    if (added == 0)
        return QStringLiteral("文件中没有可用的 Cookie：\n%1\n\n请确认导出的是 Netscape 格式的 cookies.txt，"
                              "并且导出前已经登录。")
            .arg(file);
    return QStringLiteral("已导入 %1 个 Cookie。需要登录的相册现在可以读取了。").arg(added);
}

int LoginThroughBrowser(Desktop& desktop, CookieJar& jar, QWidget* parent, const QString& url)
{
    // Without an address no page opens, but the import is still offered.
    if (!url.isEmpty())
        desktop.openUrl(url);
    if (desktop.messageBox(parent, ImportQuestion(), kCaption, MsgButtons::YesNo) != Answer::Yes)
        return 0;
    const QString path = desktop.openFileName(parent, QStringLiteral("选择导出的 cookies.txt 文件"),
                                              QStringLiteral("Cookie 文件 (*.txt);;所有文件 (*)"));
    if (path.isEmpty())
        return 0;
    // Only a positive count changes the outcome: 3 saves the jar and returns 1, while 0 or -1
    // skips the save, shows its own text and returns 0.
    const int added = jar.importNetscapeFile(path);
    // Kept at once, so a later run (or the command line) finds the login too.
    if (added > 0)
        jar.save();
    desktop.messageBox(parent, CookieImportResultText(added, path), kCaption, MsgButtons::Ok);
    return added > 0 ? 1 : 0;
}

int CookieImportDesktop::openLogin(QWidget* parent, const QString& url)
{
    return LoginThroughBrowser(*this, m_cookies, parent, url);
}

// The result is dropped, yet the call still returns only after the last box is closed.
void CookieImportDesktop::openLoginWindow(QWidget* parent, const QString& url)
{
    LoginThroughBrowser(*this, m_cookies, parent, url);
}

} // namespace corvina::gui
