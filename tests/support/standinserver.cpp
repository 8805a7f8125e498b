#include "support/standinserver.h"

#include <QTcpSocket>
#include <QUrl>

#include <gtest/gtest.h>

namespace corvina::test {

StandinServer::StandinServer(const QStringList& extraArgs) : m_process(std::make_unique<QProcess>())
{
    // ThreadSanitizer reports false races in any process that has started a
    // child through QProcess, so sanitizer runs start one stand-in outside
    // and name its port here.
    const QByteArray external = qgetenv("CORVINA_STANDIN_PORT");
    // With an outside server m_process is never started, so the destructor finds it not running
    // and leaves that server alone.
    if (!external.isEmpty()) {
        m_port = static_cast<quint16>(external.toUInt());
        return;
    }
    QStringList args{QStringLiteral(CORVINA_SOURCE_DIR "/tools/standin/standin.py"), QStringLiteral("--port"),
                     QStringLiteral("0")};
    args += extraArgs;
    // Errors go straight to the test's own error output, leaving only standard output to be read
    // for the port.
    m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process->start(QStringLiteral(CORVINA_PYTHON), args);
    if (!m_process->waitForStarted(10000)) {
        ADD_FAILURE() << "stand-in service did not start";
        return;
    }
    QByteArray line;
    // The line may arrive in pieces, so reading goes on until the newline. Each wait has its own
    // 15 seconds, and the loop also ends if the process exits.
    while (!line.contains('\n') && m_process->waitForReadyRead(15000))
        line += m_process->readLine();
    if (!line.startsWith("PORT ")) {
        ADD_FAILURE() << "stand-in service said: " << line.toStdString();
        return;
    }
    // "PORT 54321\n" loses its first five characters and the newline, leaving 54321. Text that is
    // not a number gives 0.
    m_port = static_cast<quint16>(line.mid(5).trimmed().toUInt());
}

StandinServer::~StandinServer()
{
    if (m_process->state() != QProcess::NotRunning) {
        m_process->closeWriteChannel(); // the server ends when its standard input closes
        if (!m_process->waitForFinished(3000)) {
            m_process->kill();
            m_process->waitForFinished(3000);
        }
    }
}

QString StandinServer::url(const QString& host, const QString& path) const
{
    return QStringLiteral("http://%1:%2%3").arg(host).arg(m_port).arg(path);
}

QString StandinServer::hostPort(const QString& host) const
{
    return QStringLiteral("%1:%2").arg(host).arg(m_port);
}

// A tiny blocking HTTP/1.0 GET on loopback, so the helper does not depend on
// the client under test.
QByteArray StandinServer::control(const QString& what) const
{
    QTcpSocket s;
    s.connectToHost(QStringLiteral("127.0.0.1"), m_port);
    if (!s.waitForConnected(5000))
        return {};
    s.write("GET /_standin/" + what.toUtf8() + " HTTP/1.0\r\nHost: control.localhost\r\n\r\n");
    QByteArray all;
    // The loop ends when the server closes the connection, or after five seconds without data.
    while (s.waitForReadyRead(5000))
        all += s.readAll();
    const auto split = all.indexOf("\r\n\r\n");
    // Skips the four bytes of the blank line that ends the headers; a reply without one counts as
    // empty.
    return split < 0 ? QByteArray() : all.mid(split + 4);
}

QByteArray StandinServer::requestLog() const
{
    return control(QStringLiteral("log"));
}
void StandinServer::clearLog() const
{
    control(QStringLiteral("clear"));
}
void StandinServer::setLatency(int ms) const
{
    control(QStringLiteral("latency?ms=%1").arg(ms));
}
void StandinServer::setPictureTrickle(int bytes, int ms) const
{
    control(QStringLiteral("trickle?bytes=%1&ms=%2").arg(bytes).arg(ms));
}
void StandinServer::refuse(const QString& host, const QString& status, const QString& retryAfter, int times) const
{
    QString query = QStringLiteral("refuse?host=%1&status=%2&times=%3").arg(host, status).arg(times);
    // A value with spaces, such as an HTTP date, would break the request line unless encoded.
    if (!retryAfter.isEmpty())
        query += QStringLiteral("&retry_after=") + QString::fromLatin1(QUrl::toPercentEncoding(retryAfter));
    control(query);
}

} // namespace corvina::test
