/*
 * Starts a helper script as a child process, reads the one JSON line it prints, and answers the
 * accessors from that. The constructor blocks until the line arrives or the helper ends, and
 * leaves a reason in m_skip when there is nothing to use. The destructor stops the process before
 * it removes the folder the two share.
 */
#include "support/realpart.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QThread>

namespace corvina::test {

RealPart::RealPart(const QString& kind, const QStringList& args)
{
#ifdef Q_OS_WIN
    (void)kind;
    (void)args;
    m_skip = QStringLiteral("real network parts run on the Linux side only");
#else
    static int serial = 0;
    // The process id keeps test programs running side by side apart, and the serial keeps parts
    // within one program apart: the second part made by process 412, an nginx, gets
    // corvina-realpart-nginx-412-2.
    m_dir =
        QDir::tempPath() +
        QStringLiteral("/corvina-realpart-%1-%2-%3").arg(kind).arg(QCoreApplication::applicationPid()).arg(++serial);
    QDir(m_dir).removeRecursively();
    m_process = std::make_unique<QProcess>();
    m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QStringList all{QStringLiteral(CORVINA_SOURCE_DIR "/tools/realparts/realparts.py"), kind, QStringLiteral("--dir"),
                    m_dir};
    all << args;
    m_process->start(QStringLiteral(CORVINA_PYTHON), all);
    if (!m_process->waitForStarted(10000)) {
        m_skip = QStringLiteral("python3 did not start");
        return;
    }
    // canReadLine() needs a complete line, so the readLine() below cannot take half of the JSON
    // while the helper still runs.
    while (!m_process->canReadLine() && m_process->state() == QProcess::Running)
        m_process->waitForReadyRead(1000);
    const QByteArray line = m_process->readLine();
    m_info = QJsonDocument::fromJson(line).object();
    // No output and output that is not a JSON object both parse to an empty object and end here.
    if (m_info.isEmpty())
        m_skip = QStringLiteral("the %1 helper said nothing").arg(kind);
    else if (m_info.contains(QStringLiteral("skip")))
        m_skip = m_info.value(QStringLiteral("skip")).toString();
#endif
}

RealPart::~RealPart()
{
    // Each step is harsher than the last and has a bounded wait, about nine seconds in all.
    if (m_process && m_process->state() != QProcess::NotRunning) {
        m_process->closeWriteChannel(); // the helper goes when its input closes
        if (!m_process->waitForFinished(5000)) {
            m_process->terminate();
            if (!m_process->waitForFinished(3000))
                m_process->kill();
            m_process->waitForFinished(1000);
        }
    }
    // An empty path would make QDir mean the current folder, and that would be deleted.
    if (!m_dir.isEmpty())
        QDir(m_dir).removeRecursively();
}

int RealPart::port(const QString& name) const
{
    if (name.isEmpty())
        return m_info.value(QStringLiteral("port")).toInt();
    // An unknown name yields 0, as does a missing "port" above.
    return m_info.value(QStringLiteral("ports")).toObject().value(name).toInt();
}

QString RealPart::accessLog() const
{
    QFile file(m_info.value(QStringLiteral("access_log")).toString());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

QString RealPart::accessLogWith(const QString& text) const
{
    QString log;
    for (int i = 0; i < 40; ++i) {
        log = accessLog();
        if (log.contains(text))
            break;
        QThread::msleep(50);
    }
    return log;
}

} // namespace corvina::test
