#pragma once

// A browser of the Chromium family started with its DevTools protocol on a
// pipe: the browser reads commands on one pipe and writes answers and
// events on the other, each message one JSON text ended by a NUL byte. On
// Unix the pipes are the child's descriptors 3 (commands) and 4 (answers),
// "--remote-debugging-pipe"; on Windows two inheritable anonymous pipes
// whose handle values go on the command line with
// "--remote-debugging-io-pipes=READ,WRITE". The pipe exists only while the
// browser runs; nobody else can connect to it.
//
// One thread owns an object of this class (the login's).

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>

namespace corvina {

class DevToolsPipe final {
public:
    DevToolsPipe();
    // Ends a browser that still runs (killed) and closes the pipes.
    ~DevToolsPipe();

    // Starts program (an absolute path) with arguments; the pipe options
    // come first. False with a reason (Chinese) when the program cannot be
    // started. withPipe false: no pipe (the protocol then goes over a
    // loopback port, devtoolssocket.h); receive() and send() fail.
    bool start(const QString& program, const QStringList& arguments, QString* error, bool withPipe = true);
    // Sends one message (the NUL is added). False when the browser no
    // longer reads.
    bool send(const QByteArray& message);

    enum class Read { Message, Timeout, Closed };
    // Waits up to timeoutMs for the next whole message. Closed: the browser
    // closed its end (it has ended or is ending).
    Read receive(QByteArray& message, int timeoutMs);
    // Waits up to timeoutMs for the browser to end; true when it has.
    bool waitForExit(int timeoutMs);
    // Ends the browser at once (no cookies are written by it then).
    void kill();

    DevToolsPipe(const DevToolsPipe&) = delete;
    DevToolsPipe& operator=(const DevToolsPipe&) = delete;

    // Longest message taken from a browser; a longer one closes the pipe.
    static constexpr qsizetype kMaxMessageBytes = 64 * 1024 * 1024;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
    QByteArray m_buffer; // bytes read after the last whole message
};

} // namespace corvina
