#pragma once

// The "网络" page of <设置>: how the program reaches the network (the
// system's proxy, none, or one the user names with address and port), the
// hosts that go around the proxy, a certificate file trusted beside the
// system's, and "测试连接", which fetches the service's home page the way
// the page now says and tells what happened. It works on a copy of the
// settings; the window takes them back with settings() after exec()
// returned Accepted. The test runs on a thread of the dialog's own, joined
// before the dialog goes (its waits are bounded).

#include "settings/networksettings.h"
#include "state/userinterface.h"

#include <QDialog>

#include <atomic>
#include <thread>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace corvina::gui {

class NetworkDialog final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NetworkDialog)
public:
    // testAddress: the page "测试连接" fetches (the service's home page).
    NetworkDialog(const NetworkSettings& settings, QString testAddress, QWidget* parent = nullptr);
    ~NetworkDialog() override;

    // The settings as the page shows them; none when the manual proxy is
    // not a usable address (accept() refuses it then).
    std::optional<NetworkSettings> settings() const;
    // The test's last answer ("连接成功…", "连接失败：…"); empty before.
    QString testResult() const;

    void accept() override;

private:
    void updateEnabled();
    void startTest();
    void testEnded(const QString& text);

    const QString m_testAddress;
    QRadioButton* m_system;
    QRadioButton* m_none;
    QRadioButton* m_manual;
    QComboBox* m_kind;
    QLineEdit* m_host;
    QSpinBox* m_port;
    QLineEdit* m_bypass;
    QLineEdit* m_caFile;
    QPushButton* m_test;
    QLabel* m_result;
    std::thread m_thread;
};

// "代理服务器需要登录": asks for the user name and password of proxyName
// ("host:port") in a modal dialog; none when the person cancels. The
// password is kept in memory, and in the secret store when the person ticks
// "记住密码" (settings/secretstore.h), never in a settings file.
std::optional<UserInterface::ProxyLogin> AskProxyLogin(QWidget* parent, const QString& proxyName);

} // namespace corvina::gui
