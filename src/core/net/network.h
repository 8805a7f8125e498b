#pragma once

// The folder src/core/net: every exchange with the outside: the HTTP client
// (httpclient.h) and its parts (part files, inflating, prints, retry rules,
// libcurl handles), the cookie jar (cookiejar.h), and this network with the
// host gates (hostgate.h), the transfer engine (transferengine.h), the clock of
// the waits (waitclock.h), the proxy (systemproxy.h) and the certificates
// (tlstrust.h).
//
// The network of the program, for every exchange: the way out (which
// proxy an address goes through: the setting: the system's, none, or one
// the user named; the hosts that bypass it, the login a proxy asked for,
// and the certificates secure exchanges trust, TlsTrust), the waits each
// host has asked for (HostGate), the engine that drives every transfer over
// the connections it keeps (TransferEngine) and the clock every wait for a
// service reads (WaitClock). Owned by Services, one
// per front end; every exchange names it in HttpRequest::network. Any
// thread: the settings and the run's answers are kept under one mutex, the
// trust is shared and immutable once loaded, the gates and the engine lock
// inside.
//
// For "system" the platform is asked once per scheme and host for each
// run (newRun() forgets the answers): a PAC script may be slow, and a run
// asks for thousands of pictures on a handful of hosts. Whatever the
// setting, libcurl is told the proxy explicitly (an empty one for direct),
// so its own reading of the environment never decides.

#include "net/hostgate.h"
#include "net/transferengine.h"
#include "net/waitclock.h"
#include "settings/networksettings.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <mutex>

namespace corvina::net {

class TlsTrust;

// The way one exchange goes.
struct Route {
    // libcurl's proxy address, credentials included; empty: direct.
    QByteArray proxy;
    // "host:port" of the proxy as shown to the user (never credentials).
    QString proxyName;
    // Whether the proxy address carries a user name (a 407 then means the
    // login was refused).
    bool hasLogin = false;
    std::shared_ptr<TlsTrust> trust;
};

class Network final {
public:
    // Answers "scheme://host:port" or empty (direct) for an address.
    using ProxyLookup = std::function<QString(const QUrl&)>;

    // lookup: the platform's proxy (SystemProxyFor); tests give their own.
    // clock: what the waits read (tests: a simulated one; it must outlive
    // this object); none: the steady clock.
    explicit Network(NetworkSettings settings = {}, ProxyLookup lookup = {}, WaitClock* clock = nullptr);
    // The defaults, waiting on the given clock (tests).
    explicit Network(WaitClock& clock) : Network({}, {}, &clock) {}
    ~Network();
    Network(const Network&) = delete;
    Network& operator=(const Network&) = delete;

    NetworkSettings settings() const;
    // Takes new settings for the exchanges that start from now on (the
    // window's network page, --proxy).
    void setSettings(const NetworkSettings& settings);
    // Forgets the system's answers (a run asks the platform again; the
    // login a person gave stays until the settings change).
    void newRun();

    // The route of an exchange to address.
    Route route(const QString& address);
    // The proxy the setting chooses for address, as a browser takes it
    // ("http://host:port", "socks5://host:port"), without credentials;
    // empty: direct.
    QString proxyFor(const QString& address);

    // A login for the proxy a person gave, kept in memory only (never
    // written) until the settings change: every later exchange through a
    // proxy without credentials of its own sends it.
    void setProxyLogin(const QString& user, const QString& password);
    bool hasProxyLogin() const;

    // The waits hosts asked for, and their paces.
    HostGate& gates() { return m_gates; }
    // The thread and the connections every transfer of this network goes by.
    TransferEngine& transfers() { return m_transfers; }
    // What every wait for a service reads and waits on.
    WaitClock& clock() { return m_clock; }

private:
    // The proxy address for url (empty: direct), bypass list applied.
    QString chosenProxy(const QUrl& url);

    ProxyLookup m_lookup;
    mutable std::mutex m_mutex; // guards everything below
    NetworkSettings m_settings;
    std::shared_ptr<TlsTrust> m_trust;
    QHash<QString, QString> m_systemAnswers; // "scheme://host:port" -> proxy
    QString m_loginUser;
    QString m_loginPassword;

    SteadyWaitClock m_steady;
    WaitClock& m_clock; // m_steady unless a clock was given
    HostGate m_gates;
    // Last: it goes first, its thread joined, while what its transfers'
    // callbacks reach is still there.
    TransferEngine m_transfers;
};

// What a browser started for a login is told to use for address, by the
// settings (Chromium's --proxy-server): "scheme://host:port", or
// "direct://" when the setting goes direct.
QString BrowserProxyFor(const NetworkSettings& settings, const QString& address);

// "host:port" of a proxy address, without its credentials.
QString ProxyShownName(const QString& proxyUrl);

} // namespace corvina::net
