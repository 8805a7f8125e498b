#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>

#include <memory>

namespace corvina::test {

// Runs tools/standin/standin.py on a free loopback port for the life of the
// object. Host names under *.localhost all reach it (curl resolves them to
// loopback itself); the Host header selects the site. When the environment
// names CORVINA_STANDIN_PORT, an already running stand-in on that port is
// used instead (for sanitizer runs).
class StandinServer final {
public:
    explicit StandinServer(const QStringList& extraArgs = {});
    ~StandinServer();
    StandinServer(const StandinServer&) = delete;
    StandinServer& operator=(const StandinServer&) = delete;

    bool ok() const { return m_port != 0; }
    quint16 port() const { return m_port; }
    // "http://<host>:<port><path>", host for example "photo.localhost".
    QString url(const QString& host, const QString& path) const;
    // "<host>:<port>", the form the service settings take.
    QString hostPort(const QString& host) const;
    // The request log since the last clear, one JSON object per line.
    QByteArray requestLog() const;
    void clearLog() const;
    void setLatency(int ms) const;
    // Picture hosts send their bodies bytes at a time, ms apart; 0 bytes ends it.
    void setPictureTrickle(int bytes, int ms) const;
    // Requests to host (and the hosts below it) are refused the first
    // `times` times each target is asked for: answered with status ("429",
    // "503", "500", "502", "504") and, when not empty, "Retry-After:
    // retryAfter", or with "reset" the connection is reset. "0" ends it.
    void refuse(const QString& host, const QString& status, const QString& retryAfter = {}, int times = 1) const;
    // Any other control below /_standin/ ("ledger-heal?member=..."); its answer.
    QByteArray sendControl(const QString& what) const { return control(what); }

private:
    QByteArray control(const QString& what) const;
    std::unique_ptr<QProcess> m_process;
    quint16 m_port = 0;
};

} // namespace corvina::test
