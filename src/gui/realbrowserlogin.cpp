#include "gui/realbrowserlogin.h"

#include "browser/browsersession.h"
#include "browser/cookiestores.h"
#include "browser/servicecookies.h"
#include "gui/cookieimportlogin.h"
#include "net/cookiejar.h"
#include "state/services.h"

#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <atomic>
#include <memory>
#include <thread>

namespace corvina::gui {

namespace {

const QString kCaption = QStringLiteral("登录成功后手动关闭对话框");

class LoginDialog final : public QDialog {
public:
    LoginDialog(Desktop& desktop, Services& services, const QString& browser, const QString& url, QWidget* parent)
        : QDialog(parent), m_desktop(desktop), m_services(services), m_jar(services.cookies()), m_browser(browser),
          m_url(url)
    {
        setWindowTitle(kCaption);
        setObjectName(QStringLiteral("realBrowserLogin"));
        auto* layout = new QVBoxLayout(this);
        m_state = new QLabel(this);
        m_state->setObjectName(QStringLiteral("loginState"));
        m_state->setWordWrap(true);
        m_state->setMinimumWidth(420);
        layout->addWidget(m_state);

        m_start = new QPushButton(QStringLiteral("在浏览器中登录(&B)"), this);
        m_start->setObjectName(QStringLiteral("browserLogin"));
        m_stop = new QPushButton(QStringLiteral("停止等待(&S)"), this);
        m_stop->setObjectName(QStringLiteral("stopWaiting"));
        auto* row = new QHBoxLayout;
        row->addWidget(m_start);
        row->addWidget(m_stop);
        layout->addLayout(row);

        auto* importRow = new QHBoxLayout;
        auto* importLabel = new QLabel(QStringLiteral("从浏览器导入登录(&I)："), this);
        m_from = new QComboBox(this);
        m_from->setObjectName(QStringLiteral("importFrom"));
        m_from->addItem(QStringLiteral("Microsoft Edge"), QStringLiteral("edge"));
        m_from->addItem(QStringLiteral("Google Chrome"), QStringLiteral("chrome"));
        m_from->addItem(QStringLiteral("Chromium"), QStringLiteral("chromium"));
        m_from->addItem(QStringLiteral("Firefox"), QStringLiteral("firefox"));
#ifndef Q_OS_WIN
        m_from->setCurrentIndex(3);
#endif
        m_from->setAccessibleName(QStringLiteral("从浏览器导入登录"));
        importLabel->setBuddy(m_from);
        auto* importButton = new QPushButton(QStringLiteral("导入(&M)"), this);
        importButton->setObjectName(QStringLiteral("importBrowserLogin"));
        importRow->addWidget(importLabel);
        importRow->addWidget(m_from, 1);
        importRow->addWidget(importButton);
        layout->addLayout(importRow);

        auto* last = new QHBoxLayout;
        auto* cookiesTxt = new QPushButton(QStringLiteral("导入 cookies.txt 文件(&T)…"), this);
        cookiesTxt->setObjectName(QStringLiteral("importCookiesTxt"));
        auto* close = new QPushButton(QStringLiteral("关闭(&C)"), this);
        close->setObjectName(QStringLiteral("closeLogin"));
        last->addWidget(cookiesTxt);
        last->addStretch(1);
        last->addWidget(close);
        layout->addLayout(last);

        connect(m_start, &QPushButton::clicked, this, [this] { startBrowser(); });
        connect(m_stop, &QPushButton::clicked, this, [this] { m_stopAsked = true; });
        connect(importButton, &QPushButton::clicked, this, [this] { importFromBrowser(); });
        connect(cookiesTxt, &QPushButton::clicked, this, [this] {
            if (LoginThroughBrowser(m_desktop, m_jar, this, QString()) > 0)
                m_result = 1;
        });
        connect(close, &QPushButton::clicked, this, [this] { done(m_result); });
        showIdle(QStringLiteral("在浏览器中登录，或导入浏览器中已有的登录。"));
    }

    ~LoginDialog() override
    {
        finishThread();
    }

    void startBrowser()
    {
        if (m_thread.joinable())
            return;
        m_stopAsked = false;
        m_start->setEnabled(false);
        m_stop->setEnabled(true);
        m_state->setText(QStringLiteral("已打开浏览器。请在浏览器中登录，登录成功后关闭浏览器窗口。"));
        // The program settings as they stand in this program (a proxy chosen
        // in "网络" a moment ago included); the INI's hosts read afresh.
        const ServiceHosts hosts = m_services.loadExtensionSettings().hosts;
        BrowserLoginRequest request =
            MakeBrowserLoginRequest(m_services.appFolder(), m_services.programSettings(), hosts,
                                    m_url.isEmpty() ? hosts.loginPage : m_url, m_browser);
        // The dialog joins the thread before it goes, so "this" outlives it.
        m_thread = std::thread([this, request] {
            BrowserLoginSession session(m_jar, [this] { return m_stopAsked.load(); });
            BrowserLoginResult result = session.run(request);
            QMetaObject::invokeMethod(
                this, [this, result] { browserEnded(result); }, Qt::QueuedConnection);
        });
    }

    void reject() override
    {
        // Esc or the close box while the browser runs: stop waiting first.
        if (m_thread.joinable()) {
            m_stopAsked = true;
            return;
        }
        done(m_result);
    }

private:
    void showIdle(const QString& text)
    {
        m_state->setText(text);
        m_start->setEnabled(true);
        m_stop->setEnabled(false);
    }

    void finishThread()
    {
        if (m_thread.joinable()) {
            m_stopAsked = true;
            m_thread.join();
        }
    }

    void browserEnded(const BrowserLoginResult& result)
    {
        finishThread();
        showIdle(result.message);
        if (result.outcome == BrowserLoginOutcome::Stored) {
            m_result = 1;
            m_desktop.messageBox(this, result.message, QStringLiteral("登录"), MsgButtons::Ok);
            // The waiting download goes on.
            done(m_result);
            return;
        }
        if (result.outcome != BrowserLoginOutcome::Stopped)
            m_desktop.messageBox(this, result.message, QStringLiteral("登录"), MsgButtons::Ok);
    }

    void importFromBrowser()
    {
        const StoreReading reading =
            ReadBrowserStore(m_from->currentData().toString(), m_services.loadExtensionSettings().hosts);
        int stored = 0;
        if (reading.error.isEmpty() && !reading.cookies.isEmpty())
            stored = StoreCookies(m_jar, reading.cookies);
        const QString text =
            stored < 0 ? QStringLiteral("已取得 %1 个 Cookie，但无法写入 Cookie 文件。").arg(reading.cookies.size())
                       : StoreReadingText(reading, stored);
        m_state->setText(text);
        m_desktop.messageBox(this, text, QStringLiteral("从浏览器导入登录"), MsgButtons::Ok);
        if (stored > 0) {
            m_result = 1;
            done(m_result);
        }
    }

    Desktop& m_desktop;
    Services& m_services;
    CookieJar& m_jar;
    QString m_browser;
    QString m_url;
    QLabel* m_state = nullptr;
    QPushButton* m_start = nullptr;
    QPushButton* m_stop = nullptr;
    QComboBox* m_from = nullptr;
    std::thread m_thread;
    std::atomic<bool> m_stopAsked{false};
    int m_result = 0;
};

} // namespace

int RunRealBrowserLogin(Desktop& desktop, Services& services, const QString& browser, QWidget* parent,
                        const QString& url, bool startBrowser)
{
    LoginDialog dialog(desktop, services, browser, url, parent);
    if (startBrowser)
        dialog.startBrowser();
    return dialog.exec();
}

int RealBrowserDesktop::openLogin(QWidget* parent, const QString& url)
{
    if (!m_services)
        return 0;
    return RunRealBrowserLogin(*this, *m_services, m_browser, parent, url);
}

void RealBrowserDesktop::openLoginWindow(QWidget* parent, const QString& url)
{
    if (m_services)
        RunRealBrowserLogin(*this, *m_services, m_browser, parent, url);
}

} // namespace corvina::gui
