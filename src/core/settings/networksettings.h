#pragma once

// How the program reaches the network: the proxy (the system's, none, or
// one the user names), the hosts that go around it, and a file of extra
// certificates to trust beside the system's. Kept in "corvina.ini" under
// [network]; a plain value, read by the net layer (net/network.h).

#include <QString>

#include <optional>

namespace corvina {

enum class ProxyMode {
    System, // whatever the platform says for each address
    None,   // always direct, whatever the environment or the desktop say
    Manual, // the address in NetworkSettings::proxyUrl
};

struct NetworkSettings {
    ProxyMode mode = ProxyMode::System;
    // Manual only: "scheme://host:port" with scheme http, https, socks5 or
    // socks5h, as ParseProxySetting made it.
    QString proxyUrl;
    // Hosts reached directly whatever the mode: comma- or blank-separated
    // names, ".suffix" for every host below it, "*" for all (libcurl's
    // no-proxy rules).
    QString bypass;
    // A PEM file whose certificates are trusted in addition to the
    // system's store; empty: the system's store only.
    QString caFile;

    bool operator==(const NetworkSettings&) const = default;
};

// "system", "none" or a proxy address. A proxy address without a scheme
// is taken for http; its port is required. Nothing when the text is none
// of these (the caller says so and keeps its value).
std::optional<NetworkSettings> ParseProxySetting(const QString& text);
// What ParseProxySetting reads back: "system", "none" or the address.
QString ProxySettingText(const NetworkSettings& settings);
// The bypass list in libcurl's form: names separated by commas, blanks
// dropped.
QString NoProxyList(const QString& bypass);

} // namespace corvina
