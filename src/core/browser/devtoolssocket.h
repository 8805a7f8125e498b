#pragma once

// The DevTools protocol over a loopback port, where a pipe cannot be had:
// the browser started with "--remote-debugging-port=0" and
// "--remote-debugging-address=127.0.0.1" picks a free port at random and
// writes it, with the browser's WebSocket path, into "DevToolsActivePort"
// in its profile folder; this client connects there (127.0.0.1 only) and
// speaks WebSocket text frames. The port goes with the browser.
//
// One thread owns an object of this class (the login's); the blocking
// calls of QTcpSocket need no event loop.

#include "browser/devtoolspipe.h"

#include <QByteArray>
#include <QString>

#include <memory>

class QTcpSocket;

namespace corvina {

class DevToolsSocket final {
public:
    DevToolsSocket();
    ~DevToolsSocket();

    // Reads profileFolder's DevToolsActivePort (port, then path) and opens
    // the WebSocket. False with a reason (Chinese) when it is not there yet
    // or the browser refuses.
    bool connect(const QString& profileFolder, int timeoutMs, QString* error);
    bool send(const QByteArray& message);
    DevToolsPipe::Read receive(QByteArray& message, int timeoutMs);

    DevToolsSocket(const DevToolsSocket&) = delete;
    DevToolsSocket& operator=(const DevToolsSocket&) = delete;

private:
    bool writeFrame(int opcode, const QByteArray& payload);
    std::unique_ptr<QTcpSocket> m_socket;
    QByteArray m_buffer;  // bytes read, not yet a whole frame
    QByteArray m_message; // the text of a message sent in several frames
};

} // namespace corvina
