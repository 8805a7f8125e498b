#include "browser/devtoolspipe.h"

#include <QElapsedTimer>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace corvina {

namespace {

// A descriptor above the child's 3 and 4, close-on-exec in this process,
// so the spawn's dup2 onto 3 and 4 makes fresh (inheritable) descriptors.
int HighDescriptor(int fd)
{
    const int high = fcntl(fd, F_DUPFD_CLOEXEC, 10);
    ::close(fd);
    return high;
}

bool MakePipe(int ends[2])
{
    if (pipe2(ends, O_CLOEXEC) != 0)
        return false;
    ends[0] = HighDescriptor(ends[0]);
    ends[1] = HighDescriptor(ends[1]);
    return ends[0] >= 0 && ends[1] >= 0;
}

void CloseFd(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

} // namespace

struct DevToolsPipe::Impl {
    pid_t pid = -1;
    bool reaped = false;
    int toBrowser = -1;   // our end of the command pipe
    int fromBrowser = -1; // our end of the answer pipe

    bool reap(int options)
    {
        if (pid < 0 || reaped)
            return true;
        int status = 0;
        const pid_t r = waitpid(pid, &status, options);
        if (r == pid || (r < 0 && errno == ECHILD))
            reaped = true;
        return reaped;
    }
};

DevToolsPipe::DevToolsPipe() : d(std::make_unique<Impl>()) {}

DevToolsPipe::~DevToolsPipe()
{
    kill();
    CloseFd(d->toBrowser);
    CloseFd(d->fromBrowser);
}

bool DevToolsPipe::start(const QString& program, const QStringList& arguments, QString* error, bool withPipe)
{
    int commands[2] = {-1, -1};
    int answers[2] = {-1, -1};
    if (withPipe && (!MakePipe(commands) || !MakePipe(answers))) {
        CloseFd(commands[0]);
        CloseFd(commands[1]);
        CloseFd(answers[0]);
        CloseFd(answers[1]);
        if (error)
            *error = QStringLiteral("无法建立与浏览器通信的管道");
        return false;
    }
    // A write to a browser that has gone must not end this program.
    signal(SIGPIPE, SIG_IGN);

    const QByteArray path = QFile::encodeName(program);
    std::vector<QByteArray> args;
    args.push_back(path);
    if (withPipe)
        args.push_back(QByteArrayLiteral("--remote-debugging-pipe"));
    for (const QString& a : arguments)
        args.push_back(a.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // The browser's own chatter does not belong on the user's terminal.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    if (withPipe) {
        posix_spawn_file_actions_adddup2(&actions, commands[0], 3);
        posix_spawn_file_actions_adddup2(&actions, answers[1], 4);
    }
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, path.constData(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    CloseFd(commands[0]);
    CloseFd(answers[1]);
    if (rc != 0) {
        CloseFd(commands[1]);
        CloseFd(answers[0]);
        if (error)
            *error = QStringLiteral("无法启动浏览器 %1：%2").arg(program, QString::fromLocal8Bit(strerror(rc)));
        return false;
    }
    d->pid = pid;
    d->reaped = false;
    d->toBrowser = commands[1];
    d->fromBrowser = answers[0];
    return true;
}

bool DevToolsPipe::send(const QByteArray& message)
{
    if (d->toBrowser < 0)
        return false;
    QByteArray bytes = message;
    bytes.append('\0');
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(d->toBrowser, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

DevToolsPipe::Read DevToolsPipe::receive(QByteArray& message, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        if (const qsizetype end = m_buffer.indexOf('\0'); end >= 0) {
            message = m_buffer.left(end);
            m_buffer.remove(0, end + 1);
            return Read::Message;
        }
        if (d->fromBrowser < 0)
            return Read::Closed;
        const int left = timeoutMs - static_cast<int>(clock.elapsed());
        if (left <= 0)
            return Read::Timeout;
        pollfd p{d->fromBrowser, POLLIN, 0};
        const int r = ::poll(&p, 1, left);
        if (r < 0 && errno == EINTR)
            continue;
        if (r == 0)
            return Read::Timeout;
        char chunk[65536];
        const ssize_t n = ::read(d->fromBrowser, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0 || m_buffer.size() + n > kMaxMessageBytes) {
            CloseFd(d->fromBrowser);
            return Read::Closed;
        }
        m_buffer.append(chunk, n);
    }
}

bool DevToolsPipe::waitForExit(int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!d->reap(WNOHANG)) {
        if (clock.elapsed() >= timeoutMs)
            return false;
        ::usleep(20 * 1000);
    }
    return true;
}

void DevToolsPipe::kill()
{
    if (d->pid > 0 && !d->reap(WNOHANG)) {
        ::kill(d->pid, SIGKILL);
        d->reap(0);
    }
}

} // namespace corvina
