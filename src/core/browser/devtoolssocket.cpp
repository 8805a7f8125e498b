#include "browser/devtoolssocket.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QRandomGenerator>
#include <QTcpSocket>

namespace corvina {

namespace {

constexpr int kText = 1, kClose = 8, kPing = 9, kPong = 10;

} // namespace

DevToolsSocket::DevToolsSocket() = default;
DevToolsSocket::~DevToolsSocket() = default;

bool DevToolsSocket::connect(const QString& profileFolder, int timeoutMs, QString* error)
{
    QFile active(profileFolder + QStringLiteral("/DevToolsActivePort"));
    if (!active.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("浏览器没有打开调试端口");
        return false;
    }
    const QList<QByteArray> lines = active.readAll().split('\n');
    bool ok = false;
    const uint port = lines.value(0).trimmed().toUInt(&ok);
    const QByteArray path = lines.value(1).trimmed();
    if (!ok || port == 0 || port > 65535 || !path.startsWith("/devtools/browser/")) {
        *error = QStringLiteral("浏览器的调试端口文件不可用");
        return false;
    }
    m_socket = std::make_unique<QTcpSocket>();
    m_socket->connectToHost(QHostAddress(QHostAddress::LocalHost), quint16(port));
    if (!m_socket->waitForConnected(timeoutMs)) {
        *error = QStringLiteral("无法连接浏览器的调试端口");
        return false;
    }
    QByteArray nonce(16, '\0');
    for (char& c : nonce)
        c = char(QRandomGenerator::global()->bounded(256));
    const QByteArray key = nonce.toBase64();
    m_socket->write("GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port) +
                    "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: " + key +
                    "\r\nSec-WebSocket-Version: 13\r\n\r\n");
    m_socket->waitForBytesWritten(timeoutMs);
    QElapsedTimer clock;
    clock.start();
    while (!m_buffer.contains("\r\n\r\n")) {
        if (clock.elapsed() > timeoutMs || !m_socket->waitForReadyRead(timeoutMs)) {
            *error = QStringLiteral("浏览器的调试端口没有应答");
            return false;
        }
        m_buffer += m_socket->readAll();
        if (m_buffer.size() > 65536)
            break;
    }
    const qsizetype end = m_buffer.indexOf("\r\n\r\n");
    const QByteArray head = m_buffer.left(end);
    m_buffer.remove(0, end + 4);
    const QByteArray accept =
        QCryptographicHash::hash(key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11", QCryptographicHash::Sha1).toBase64();
    if (!head.startsWith("HTTP/1.1 101") || !head.contains(accept)) {
        *error = QStringLiteral("浏览器的调试端口拒绝了连接");
        return false;
    }
    return true;
}

bool DevToolsSocket::writeFrame(int opcode, const QByteArray& payload)
{
    if (!m_socket || m_socket->state() != QAbstractSocket::ConnectedState)
        return false;
    QByteArray frame;
    frame.append(char(0x80 | opcode));
    const quint64 n = quint64(payload.size());
    // A client masks every frame it sends.
    if (n < 126) {
        frame.append(char(0x80 | n));
    } else if (n < 65536) {
        frame.append(char(0x80 | 126));
        frame.append(char(n >> 8)).append(char(n & 0xff));
    } else {
        frame.append(char(0x80 | 127));
        for (int i = 7; i >= 0; --i)
            frame.append(char((n >> (8 * i)) & 0xff));
    }
    const quint32 maskValue = QRandomGenerator::global()->generate();
    char mask[4];
    for (int i = 0; i < 4; ++i)
        mask[i] = char((maskValue >> (8 * i)) & 0xff);
    frame.append(mask, 4);
    QByteArray body = payload;
    for (qsizetype i = 0; i < body.size(); ++i)
        body[i] = char(body[i] ^ mask[i % 4]);
    frame.append(body);
    if (m_socket->write(frame) != frame.size())
        return false;
    m_socket->waitForBytesWritten(5000);
    return true;
}

bool DevToolsSocket::send(const QByteArray& message)
{
    return writeFrame(kText, message);
}

DevToolsPipe::Read DevToolsSocket::receive(QByteArray& message, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        // One whole frame at the front of the buffer?
        if (m_buffer.size() >= 2) {
            const auto* b = reinterpret_cast<const unsigned char*>(m_buffer.constData());
            const bool fin = b[0] & 0x80;
            const int opcode = b[0] & 0x0f;
            const bool masked = b[1] & 0x80;
            quint64 n = b[1] & 0x7f;
            qsizetype at = 2;
            bool whole = true;
            if (n == 126) {
                whole = m_buffer.size() >= 4;
                if (whole)
                    n = quint64(b[2]) << 8 | b[3];
                at = 4;
            } else if (n == 127) {
                whole = m_buffer.size() >= 10;
                if (whole) {
                    n = 0;
                    for (int i = 0; i < 8; ++i)
                        n = n << 8 | b[2 + i];
                }
                at = 10;
            }
            if (n > quint64(DevToolsPipe::kMaxMessageBytes)) {
                m_socket->abort();
                return DevToolsPipe::Read::Closed;
            }
            const qsizetype maskAt = at;
            if (masked)
                at += 4;
            if (whole && quint64(m_buffer.size()) >= quint64(at) + n) {
                QByteArray payload = m_buffer.mid(at, qsizetype(n));
                if (masked)
                    for (qsizetype i = 0; i < payload.size(); ++i)
                        payload[i] = char(payload[i] ^ m_buffer[maskAt + (i % 4)]);
                m_buffer.remove(0, at + qsizetype(n));
                if (opcode == kClose)
                    return DevToolsPipe::Read::Closed;
                if (opcode == kPing) {
                    writeFrame(kPong, payload);
                    continue;
                }
                if (opcode == kPong)
                    continue;
                m_message += payload; // text (1) or its continuation (0)
                if (m_message.size() > DevToolsPipe::kMaxMessageBytes) {
                    m_socket->abort();
                    return DevToolsPipe::Read::Closed;
                }
                if (fin) {
                    message = m_message;
                    m_message.clear();
                    return DevToolsPipe::Read::Message;
                }
                continue;
            }
        }
        if (!m_socket || m_socket->state() != QAbstractSocket::ConnectedState)
            return DevToolsPipe::Read::Closed;
        const int left = timeoutMs - int(clock.elapsed());
        if (left <= 0)
            return DevToolsPipe::Read::Timeout;
        if (!m_socket->waitForReadyRead(left)) {
            if (m_socket->state() != QAbstractSocket::ConnectedState)
                return DevToolsPipe::Read::Closed;
            return DevToolsPipe::Read::Timeout;
        }
        m_buffer += m_socket->readAll();
    }
}

} // namespace corvina
