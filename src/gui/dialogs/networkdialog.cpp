#include "gui/dialogs/networkdialog.h"

#include "net/httpclient.h"
#include "net/network.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QUrl>
#include <QVBoxLayout>

namespace corvina::gui {

namespace {

// The kinds of a manual proxy, as the combo lists them, and their schemes.
struct ProxyKind {
    const char16_t* text;
    const char* scheme;
};
constexpr ProxyKind kKinds[] = {
    {u"HTTP", "http"},
    {u"HTTPS", "https"},
    {u"SOCKS5", "socks5h"},
};

// What the test says of one exchange.
QString TestText(bool ok, const HttpResponse& response, qint64 ms)
{
    const QString seconds = QString::number(static_cast<double>(ms) / 1000.0, 'f', 1);
    if (ok && response.status > 0 && response.status < 400)
        return QStringLiteral("连接成功（HTTP %1，%2秒）").arg(response.status).arg(seconds);
    if (ok)
        return QStringLiteral("连接失败：服务器回答 HTTP %1").arg(response.status);
    return QStringLiteral("连接失败：") + (response.error.isEmpty() ? QStringLiteral("未知错误") : response.error);
}

// Where a remembered password goes, as the check box's tip says it.
QString SecretPlaceText()
{
#ifdef Q_OS_WIN
    return QStringLiteral("密码以 Windows 用户的数据保护（DPAPI）加密保存，不写入设置文件。");
#else
    return QStringLiteral("密码保存在桌面的密钥环中；没有密钥环时保存在只有您能读的文件中，不写入设置文件。");
#endif
}

} // namespace

NetworkDialog::NetworkDialog(const NetworkSettings& settings, QString testAddress, QWidget* parent)
    : QDialog(parent), m_testAddress(std::move(testAddress))
{
    setWindowTitle(QStringLiteral("网络"));
    setModal(true);

    auto* proxyBox = new QGroupBox(QStringLiteral("代理服务器"), this);
    m_system = new QRadioButton(QStringLiteral("使用系统的代理设置(&S)"), proxyBox);
    m_none = new QRadioButton(QStringLiteral("不使用代理(&N)"), proxyBox);
    m_manual = new QRadioButton(QStringLiteral("使用以下代理服务器(&M)"), proxyBox);
    auto* modes = new QButtonGroup(this);
    for (QRadioButton* b : {m_system, m_none, m_manual})
        modes->addButton(b);

    m_kind = new QComboBox(proxyBox);
    for (const ProxyKind& kind : kKinds)
        m_kind->addItem(QString::fromUtf16(kind.text), QString::fromLatin1(kind.scheme));
    m_kind->setAccessibleName(QStringLiteral("代理类型"));
    m_host = new QLineEdit(proxyBox);
    m_host->setAccessibleName(QStringLiteral("代理地址"));
    m_host->setPlaceholderText(QStringLiteral("例如 proxy.example.com"));
    m_port = new QSpinBox(proxyBox);
    m_port->setRange(1, 65535);
    m_port->setValue(8080);
    m_port->setAccessibleName(QStringLiteral("代理端口"));
    auto* kindLabel = new QLabel(QStringLiteral("类型(&T)："), proxyBox);
    kindLabel->setBuddy(m_kind);
    auto* hostLabel = new QLabel(QStringLiteral("地址(&A)："), proxyBox);
    hostLabel->setBuddy(m_host);
    auto* portLabel = new QLabel(QStringLiteral("端口(&P)："), proxyBox);
    portLabel->setBuddy(m_port);
    auto* manualRow = new QHBoxLayout;
    manualRow->addWidget(kindLabel);
    manualRow->addWidget(m_kind);
    manualRow->addWidget(hostLabel);
    manualRow->addWidget(m_host, 1);
    manualRow->addWidget(portLabel);
    manualRow->addWidget(m_port);

    auto* proxyLayout = new QVBoxLayout(proxyBox);
    proxyLayout->addWidget(m_system);
    proxyLayout->addWidget(m_none);
    proxyLayout->addWidget(m_manual);
    proxyLayout->addLayout(manualRow);
    auto* systemNote = new QLabel(
#ifdef Q_OS_WIN
        QStringLiteral("系统的代理设置：Internet 选项中的代理服务器、自动配置脚本和自动检测。"),
#else
        QStringLiteral(
            "系统的代理设置：环境变量 http_proxy/https_proxy/no_proxy、GNOME 或 KDE 的网络代理设置、自动配置脚本。"),
#endif
        proxyBox);
    systemNote->setWordWrap(true);
    proxyLayout->addWidget(systemNote);

    m_bypass = new QLineEdit(settings.bypass, this);
    m_bypass->setAccessibleName(QStringLiteral("不使用代理的主机"));
    m_bypass->setPlaceholderText(QStringLiteral("用逗号分隔，例如 localhost, .example.com"));
    m_caFile = new QLineEdit(settings.caFile, this);
    m_caFile->setAccessibleName(QStringLiteral("证书文件"));
    m_caFile->setPlaceholderText(QStringLiteral("PEM 文件，在系统证书之外信任（可不填）"));
    auto* browse = new QPushButton(QStringLiteral("浏览(&B)..."), this);
    browse->setAccessibleName(QStringLiteral("选择证书文件"));
    connect(browse, &QPushButton::clicked, this, [this] {
        const QString file = QFileDialog::getOpenFileName(this, QStringLiteral("选择证书文件"), m_caFile->text(),
                                                          QStringLiteral("证书 (*.pem *.crt *.cer);;所有文件 (*)"));
        if (!file.isEmpty())
            m_caFile->setText(file);
    });
    auto* caRow = new QHBoxLayout;
    caRow->addWidget(m_caFile, 1);
    caRow->addWidget(browse);
    auto* bypassLabel = new QLabel(QStringLiteral("不使用代理的主机(&H)："), this);
    bypassLabel->setBuddy(m_bypass);
    auto* caLabel = new QLabel(QStringLiteral("信任的证书文件(&C)："), this);
    caLabel->setBuddy(m_caFile);
    auto* form = new QFormLayout;
    form->addRow(bypassLabel, m_bypass);
    form->addRow(caLabel, caRow);

    m_test = new QPushButton(QStringLiteral("测试连接(&E)"), this);
    m_test->setAccessibleName(QStringLiteral("测试连接"));
    m_result = new QLabel(this);
    m_result->setAccessibleName(QStringLiteral("测试结果"));
    m_result->setWordWrap(true);
    m_result->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_result->setFocusPolicy(Qt::TabFocus);
    connect(m_test, &QPushButton::clicked, this, &NetworkDialog::startTest);
    auto* testRow = new QHBoxLayout;
    testRow->addWidget(m_test);
    testRow->addWidget(m_result, 1);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    connect(buttons, &QDialogButtonBox::accepted, this, &NetworkDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &NetworkDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(proxyBox);
    layout->addLayout(form);
    layout->addLayout(testRow);
    layout->addWidget(buttons);

    switch (settings.mode) {
    case ProxyMode::System:
        m_system->setChecked(true);
        break;
    case ProxyMode::None:
        m_none->setChecked(true);
        break;
    case ProxyMode::Manual: {
        m_manual->setChecked(true);
        const QUrl url(settings.proxyUrl);
        m_host->setText(url.host());
        if (url.port() > 0)
            m_port->setValue(url.port());
        const int kind = m_kind->findData(url.scheme() == u"socks5" ? QStringLiteral("socks5h") : url.scheme());
        m_kind->setCurrentIndex(std::max(kind, 0));
        break;
    }
    }
    for (QRadioButton* b : {m_system, m_none, m_manual})
        connect(b, &QRadioButton::toggled, this, &NetworkDialog::updateEnabled);
    updateEnabled();
    resize(sizeHint().expandedTo(QSize(560, 0)));
}

NetworkDialog::~NetworkDialog()
{
    if (m_thread.joinable())
        m_thread.join();
}

void NetworkDialog::updateEnabled()
{
    const bool manual = m_manual->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{m_kind, m_host, m_port})
        w->setEnabled(manual);
}

std::optional<NetworkSettings> NetworkDialog::settings() const
{
    NetworkSettings out;
    if (m_manual->isChecked()) {
        const QString address = m_kind->currentData().toString() + QStringLiteral("://") + m_host->text().trimmed() +
                                QLatin1Char(':') + QString::number(m_port->value());
        const std::optional<NetworkSettings> parsed = ParseProxySetting(address);
        if (!parsed || m_host->text().trimmed().isEmpty())
            return std::nullopt;
        out = *parsed;
    } else {
        out.mode = m_none->isChecked() ? ProxyMode::None : ProxyMode::System;
    }
    out.bypass = m_bypass->text().trimmed();
    out.caFile = m_caFile->text().trimmed();
    return out;
}

QString NetworkDialog::testResult() const
{
    return m_result->text();
}

void NetworkDialog::accept()
{
    if (!settings()) {
        m_result->setText(QStringLiteral("代理服务器的地址无效"));
        m_host->setFocus();
        return;
    }
    QDialog::accept();
}

void NetworkDialog::startTest()
{
    const std::optional<NetworkSettings> chosen = settings();
    if (!chosen) {
        m_result->setText(QStringLiteral("代理服务器的地址无效"));
        return;
    }
    if (m_thread.joinable())
        m_thread.join(); // the last test has ended: its answer came
    m_test->setEnabled(false);
    m_result->setText(QStringLiteral("正在连接..."));
    QPointer<NetworkDialog> self(this);
    m_thread = std::thread([self, settings = *chosen, address = m_testAddress] {
        net::Network network(settings);
        HttpRequest request(address, QString(), std::chrono::seconds(10));
        request.network = &network;
        HttpResponse response;
        QElapsedTimer timer;
        timer.start();
        const bool ok = Fetch(request, response);
        const QString text = TestText(ok, response, timer.elapsed());
        // The dialog joins this thread before it goes: it is still there.
        QMetaObject::invokeMethod(
            self.data(), [self, text] { self->testEnded(text); }, Qt::QueuedConnection);
    });
}

void NetworkDialog::testEnded(const QString& text)
{
    m_result->setText(text);
    m_test->setEnabled(true);
}

std::optional<UserInterface::ProxyLogin> AskProxyLogin(QWidget* parent, const QString& proxyName)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("代理服务器需要登录"));
    auto* text = new QLabel(QStringLiteral("代理服务器 %1 需要用户名和密码。").arg(proxyName), &dialog);
    text->setWordWrap(true);
    auto* user = new QLineEdit(&dialog);
    user->setAccessibleName(QStringLiteral("用户名"));
    auto* password = new QLineEdit(&dialog);
    password->setEchoMode(QLineEdit::Password);
    password->setAccessibleName(QStringLiteral("密码"));
    auto* userLabel = new QLabel(QStringLiteral("用户名(&U)："), &dialog);
    userLabel->setBuddy(user);
    auto* passwordLabel = new QLabel(QStringLiteral("密码(&P)："), &dialog);
    passwordLabel->setBuddy(password);
    auto* remember = new QCheckBox(QStringLiteral("记住密码(&R)"), &dialog);
    remember->setAccessibleName(QStringLiteral("记住密码"));
    remember->setToolTip(SecretPlaceText());
    auto* form = new QFormLayout;
    form->addRow(userLabel, user);
    form->addRow(passwordLabel, password);
    form->addRow(QString(), remember);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(text);
    layout->addLayout(form);
    layout->addWidget(buttons);
    if (dialog.exec() != QDialog::Accepted || user->text().isEmpty())
        return std::nullopt;
    return UserInterface::ProxyLogin{user->text(), password->text(), remember->isChecked()};
}

} // namespace corvina::gui
