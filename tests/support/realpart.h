#pragma once

// A real network part from Debian's archive (nginx with a test CA, squid,
// a listener that never answers), run by tools/realparts/realparts.py on
// loopback for the life of the object. When the part cannot run here (not
// installed, not root), skipReason() says why and the test skips.

#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <memory>

namespace corvina::test {

class RealPart final {
public:
    // kind: "nginx", "squid" or "silent"; args: realparts.py's options
    // after the kind (a scratch folder is given as --dir).
    RealPart(const QString& kind, const QStringList& args = {});
    ~RealPart();
    RealPart(const RealPart&) = delete;
    RealPart& operator=(const RealPart&) = delete;

    bool ok() const { return m_skip.isEmpty(); }
    const QString& skipReason() const { return m_skip; }
    // The part's line: "port" or "ports", "ca", "access_log" ...
    const QJsonObject& info() const { return m_info; }
    int port(const QString& name = {}) const;
    // The part's access log as it is now.
    QString accessLog() const;
    // The access log once it holds text (squid writes it a moment after
    // the exchange), or as it is after about two seconds.
    QString accessLogWith(const QString& text) const;

private:
    std::unique_ptr<QProcess> m_process;
    QString m_dir;
    QJsonObject m_info;
    QString m_skip;
};

} // namespace corvina::test
