#include "browser/devtoolspipe.h"

#include <QElapsedTimer>

#include <string>

#include <windows.h>

namespace corvina {

namespace {

// One argument quoted the way the C runtime's command-line splitter reads
// it back (backslashes doubled only before a quote).
QString QuotedArgument(const QString& arg)
{
    if (!arg.isEmpty() && !arg.contains(QLatin1Char(' ')) && !arg.contains(QLatin1Char('\t')) &&
        !arg.contains(QLatin1Char('"')))
        return arg;
    QString out = QStringLiteral("\"");
    int slashes = 0;
    for (const QChar c : arg) {
        if (c == QLatin1Char('\\')) {
            ++slashes;
            continue;
        }
        if (c == QLatin1Char('"'))
            out += QString(slashes * 2 + 1, QLatin1Char('\\'));
        else
            out += QString(slashes, QLatin1Char('\\'));
        slashes = 0;
        out += c;
    }
    out += QString(slashes * 2, QLatin1Char('\\'));
    out += QLatin1Char('"');
    return out;
}

void CloseHandleOf(HANDLE& h)
{
    if (h && h != INVALID_HANDLE_VALUE)
        CloseHandle(h);
    h = nullptr;
}

} // namespace

struct DevToolsPipe::Impl {
    HANDLE process = nullptr;
    HANDLE toBrowser = nullptr;   // our write end of the command pipe
    HANDLE fromBrowser = nullptr; // our read end of the answer pipe
};

DevToolsPipe::DevToolsPipe() : d(std::make_unique<Impl>()) {}

DevToolsPipe::~DevToolsPipe()
{
    kill();
    CloseHandleOf(d->toBrowser);
    CloseHandleOf(d->fromBrowser);
    CloseHandleOf(d->process);
}

bool DevToolsPipe::start(const QString& program, const QStringList& arguments, QString* error, bool withPipe)
{
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE commandsRead = nullptr, commandsWrite = nullptr, answersRead = nullptr, answersWrite = nullptr;
    if (withPipe && (!CreatePipe(&commandsRead, &commandsWrite, &inherit, 0) ||
                     !CreatePipe(&answersRead, &answersWrite, &inherit, 0))) {
        CloseHandleOf(commandsRead);
        CloseHandleOf(commandsWrite);
        if (error)
            *error = QStringLiteral("无法建立与浏览器通信的管道");
        return false;
    }
    QStringList all;
    all << QuotedArgument(program);
    if (withPipe) {
        // Only the browser's ends go to the browser.
        SetHandleInformation(commandsWrite, HANDLE_FLAG_INHERIT, 0);
        SetHandleInformation(answersRead, HANDLE_FLAG_INHERIT, 0);
        all << QStringLiteral("--remote-debugging-pipe")
            << QStringLiteral("--remote-debugging-io-pipes=%1,%2")
                   .arg(quintptr(commandsRead))
                   .arg(quintptr(answersWrite));
    }
    for (const QString& a : arguments)
        all << QuotedArgument(a);
    std::wstring line = all.join(QLatin1Char(' ')).toStdWString();

    // Exactly the two pipe ends are inherited, whatever else is inheritable.
    SIZE_T size = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    std::string storage(size, '\0');
    auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage.data());
    HANDLE handles[2] = {commandsRead, answersWrite};
    const bool listed = withPipe && InitializeProcThreadAttributeList(attributes, 1, 0, &size) &&
                        UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles,
                                                  sizeof handles, nullptr, nullptr);
    STARTUPINFOEXW info{};
    info.StartupInfo.cb = sizeof info;
    info.lpAttributeList = listed ? attributes : nullptr;
    PROCESS_INFORMATION pi{};
    const std::wstring path = program.toStdWString();
    const BOOL ok = CreateProcessW(path.c_str(), line.data(), nullptr, nullptr, withPipe ? TRUE : FALSE,
                                   listed ? EXTENDED_STARTUPINFO_PRESENT : 0, nullptr, nullptr, &info.StartupInfo, &pi);
    const DWORD code = ok ? 0 : GetLastError();
    if (listed)
        DeleteProcThreadAttributeList(attributes);
    CloseHandleOf(commandsRead);
    CloseHandleOf(answersWrite);
    if (!ok) {
        CloseHandleOf(commandsWrite);
        CloseHandleOf(answersRead);
        if (error)
            *error = QStringLiteral("无法启动浏览器 %1（错误 %2）").arg(program).arg(code);
        return false;
    }
    CloseHandle(pi.hThread);
    d->process = pi.hProcess;
    d->toBrowser = commandsWrite;
    d->fromBrowser = answersRead;
    return true;
}

bool DevToolsPipe::send(const QByteArray& message)
{
    if (!d->toBrowser)
        return false;
    QByteArray bytes = message;
    bytes.append('\0');
    qsizetype done = 0;
    while (done < bytes.size()) {
        DWORD n = 0;
        if (!WriteFile(d->toBrowser, bytes.constData() + done, DWORD(bytes.size() - done), &n, nullptr) || n == 0)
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
        if (!d->fromBrowser)
            return Read::Closed;
        // An anonymous pipe has no waitable read: look, then read what is there.
        DWORD available = 0;
        if (!PeekNamedPipe(d->fromBrowser, nullptr, 0, nullptr, &available, nullptr)) {
            CloseHandleOf(d->fromBrowser);
            return Read::Closed;
        }
        if (available == 0) {
            if (clock.elapsed() >= timeoutMs)
                return Read::Timeout;
            Sleep(15);
            continue;
        }
        char chunk[65536];
        DWORD n = 0;
        if (!ReadFile(d->fromBrowser, chunk, qMin<DWORD>(available, sizeof chunk), &n, nullptr) || n == 0 ||
            m_buffer.size() + n > kMaxMessageBytes) {
            CloseHandleOf(d->fromBrowser);
            return Read::Closed;
        }
        m_buffer.append(chunk, n);
    }
}

bool DevToolsPipe::waitForExit(int timeoutMs)
{
    if (!d->process)
        return true;
    return WaitForSingleObject(d->process, DWORD(qMax(0, timeoutMs))) == WAIT_OBJECT_0;
}

void DevToolsPipe::kill()
{
    if (d->process && WaitForSingleObject(d->process, 0) == WAIT_TIMEOUT) {
        TerminateProcess(d->process, 1);
        WaitForSingleObject(d->process, 5000);
    }
}

} // namespace corvina
