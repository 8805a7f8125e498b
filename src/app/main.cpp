#include "gui/appicon.h"
#include "gui/cookieimportlogin.h"
#include "gui/mainwindow.h"
#include "gui/qttranslations.h"
#include "gui/realbrowserlogin.h"
#include "gui/watch/traynotice.h"
#include "net/cookiejar.h"
#include "settings/programsettings.h"
#include "startup/programfolder.h"
#ifdef CORVINA_WITH_WEBENGINE
#include "login/browserdesktop.h"
#include "login/webenginesetup.h"
#endif

#include <QApplication>
#include <QCommandLineParser>

#include <cstdio>
#include <memory>

int main(int argc, char** argv)
{
#ifdef CORVINA_WITH_WEBENGINE
    corvina::gui::prepareWebEngine();
#endif
    QApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromUtf16(corvina::kApplicationName));
    QApplication::setApplicationDisplayName(QStringLiteral("Corvina"));
    QApplication::setWindowIcon(corvina::gui::applicationIcon());
    QApplication::setDesktopFileName(QStringLiteral(CORVINA_APP_ID));
    // Qt's own buttons, dialogs and menus speak Chinese like the rest of
    // the window, whatever the system's locale.
    corvina::gui::installQtTranslations();

    // The program needs no arguments. The options serve the demo and
    // scripts: another program folder, and start values for the address and
    // save-folder fields.
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption appFolder(
        QStringLiteral("app-folder"),
        QStringLiteral("Program folder (settings, INI, thumbnails). Default: the current directory (on Windows the "
                       "program's own folder), or the user's data folder when the program is installed."),
        QStringLiteral("DIR"));
    const QCommandLineOption address(QStringLiteral("address"), QStringLiteral("Start value of the address field."),
                                     QStringLiteral("URL"));
    const QCommandLineOption save(QStringLiteral("save"), QStringLiteral("Start value of the save folder."),
                                  QStringLiteral("DIR"));
    const QCommandLineOption browser(
        QStringLiteral("browser"),
        QStringLiteral("Log in through a real browser of the Chromium family: edge, chrome, chromium or the program's "
                       "path (always so on Windows; elsewhere instead of the built-in login window)."),
        QStringLiteral("NAME|PATH"));
    // What a watch run's notification opens: the run's record in the watch
    // window, or (a scheduled run on Windows, which has no notification
    // service) the notice from the tray icon alone.
    const QCommandLineOption watchRecord(QStringLiteral("watch-record"),
                                         QStringLiteral("Open the watch window on this run's record."),
                                         QStringLiteral("ID"));
    const QCommandLineOption watchNotice(QStringLiteral("watch-notice"),
                                         QStringLiteral("Show a watch run's notice from the tray icon, then end."),
                                         QStringLiteral("ID"));
    const QCommandLineOption noticeText(QStringLiteral("notice-text"),
                                        QStringLiteral("The notice: its title, then its lines."),
                                        QStringLiteral("TEXT"));
    parser.addOptions({appFolder, address, save, browser, watchRecord, watchNotice, noticeText});
    parser.process(app);
    if (parser.isSet(watchNotice))
        return corvina::gui::ShowTrayNotice(parser.value(appFolder), parser.value(watchNotice).toLongLong(),
                                            parser.value(noticeText));

    // The program's one cookie jar: the window opens, uses and saves it,
    // the login fills it. Made first, so it outlives the window.
    corvina::CookieJar cookies;
    const corvina::ProgramFolderChoice folder = corvina::ProgramFolder(parser.value(appFolder));
    std::unique_ptr<corvina::gui::Desktop> desktop;
#ifdef CORVINA_WITH_WEBENGINE
    // The built-in login window unless a real browser is asked for, here or
    // in the program settings ([login] Browser).
    if (!parser.isSet(browser) &&
        (folder.fault || corvina::ProgramSettings::load(folder.folder).loginBrowser().isEmpty()))
        desktop = std::make_unique<corvina::gui::BrowserDesktop>(cookies);
#endif
    // Without the embedded browser (always so on Windows) the login goes
    // through a real browser with a profile of the program's own.
    if (!desktop)
        desktop = std::make_unique<corvina::gui::RealBrowserDesktop>(parser.value(browser));
    if (folder.fault) {
        // Told once, on the terminal and in a box, before any file is touched.
        const QString text = corvina::WindowText(*folder.fault);
        std::fputs(qUtf8Printable(QStringLiteral("corvina: ") + corvina::ConsoleText(*folder.fault) + u'\n'), stderr);
        desktop->messageBox(nullptr, text, QString(), corvina::MsgButtons::Ok);
        return 1;
    }
    corvina::gui::MainWindow window(folder.folder, cookies, std::move(desktop));
    window.initialise();
    if (parser.isSet(address))
        window.setStartAddress(parser.value(address));
    if (parser.isSet(save))
        window.setStartSaveFolder(parser.value(save));
    if (const qint64 record = parser.value(watchRecord).toLongLong(); record > 0)
        window.showWatchRecord(record);
    return app.exec();
}
