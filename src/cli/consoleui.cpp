#include "consoleui.h"

#include "consoleoutput.h"
#include "stopsignals.h"
#include "text/terminaltext.h"

#include <QStringList>

#ifdef _WIN32
#include <io.h>
#else
#include <poll.h>
#include <unistd.h>
#endif

namespace corvina::cli {

namespace {

// Waits until the stream has input to read; false when a stop signal came
// first, so Ctrl-C at a question stops the run instead of waiting for a line.
bool WaitForInputLine(std::FILE* in)
{
#ifdef _WIN32
    (void)in;
    return StopSignal() == 0;
#else
    pollfd watched{fileno(in), POLLIN, 0};
    // The 50 ms timeout bounds how long a stop goes unnoticed when the signal does not interrupt
    // this poll, for instance because another thread received it.
    while (StopSignal() == 0) {
        watched.revents = 0;
        if (::poll(&watched, 1, 50) != 0)
            return StopSignal() == 0; // input, end of input or an error: fgets tells which
    }
    return false;
#endif
}

bool IsTerminal(std::FILE* stream)
{
#ifdef _WIN32
    return _isatty(_fileno(stream)) != 0;
#else
    return isatty(fileno(stream)) != 0;
#endif
}

constexpr auto kBatchTime = std::chrono::milliseconds(100);

} // namespace

ConsoleUi::ConsoleUi(std::FILE* out, std::FILE* err)
    : m_out(out), m_err(err), m_outIsTerminal(IsTerminal(out)), m_lastFlush(std::chrono::steady_clock::now())
{
}

ConsoleUi::~ConsoleUi()
{
    // The streams belong to the caller, so they are flushed but not closed.
    std::fflush(m_out);
}

void ConsoleUi::setYesNoAnswer(Answer answer)
{
    std::lock_guard lock(m_mutex);
    m_yesNoAnswer = answer;
}

void ConsoleUi::setQuestionInput(std::FILE* in)
{
    std::lock_guard lock(m_mutex);
    m_questionInput = in;
}

void ConsoleUi::setEchoStatus(bool echo)
{
    std::lock_guard lock(m_mutex);
    m_echoStatus = echo;
}

int ConsoleUi::messageCount() const
{
    std::lock_guard lock(m_mutex);
    return m_messages;
}

QString ConsoleUi::statusText(StatusLine line) const
{
    std::lock_guard lock(m_mutex);
    return m_texts[static_cast<int>(line)];
}

void ConsoleUi::printLine(const QString& line)
{
    std::lock_guard lock(m_mutex);
    writeLocked(m_out, line);
}

void ConsoleUi::writeLocked(std::FILE* stream, const QString& line, Pace pace)
{
    if (stream != m_out)
        std::fflush(m_out); // what was echoed comes first
    WriteText(stream, line + QLatin1Char('\n'));
    const auto now = std::chrono::steady_clock::now();
    const bool waits = pace == Pace::Batched && !m_outIsTerminal && now - m_lastFlush < kBatchTime;
    if (!waits) {
        std::fflush(stream);
        m_lastFlush = now;
    }
}

void ConsoleUi::statusChanged(StatusLine line, const QString& text)
{
    std::lock_guard lock(m_mutex);
    QString& shown = m_texts[static_cast<int>(line)];
    const bool changed = shown != text;
    shown = text;
    if (m_echoStatus && changed && !text.isEmpty())
        writeLocked(m_out, text, line == StatusLine::Progress ? Pace::Batched : Pace::Now);
    if (m_progressInPlace && changed && line == StatusLine::Progress && !text.isEmpty()) {
        WriteText(m_err, QLatin1Char('\r') + EscapeForTerminal(text) + QStringLiteral("\x1b[K"));
        std::fflush(m_err);
        m_progressShown = true;
    }
}

void ConsoleUi::setProgressInPlace(bool inPlace)
{
    std::lock_guard lock(m_mutex);
    m_progressInPlace = inPlace;
}

void ConsoleUi::endProgress()
{
    std::lock_guard lock(m_mutex);
    if (m_progressShown)
        std::fputs("\r\x1b[K", m_err);
    m_progressShown = false;
}

void ConsoleUi::ledgerNotice(const QString& text)
{
    std::lock_guard lock(m_mutex);
    writeLocked(m_err, QStringLiteral("corvina-cli: ") + text);
}

Answer ConsoleUi::messageBox(const QString& text, const QString& caption, MsgButtons buttons)
{
    std::unique_lock lock(m_mutex);
    ++m_messages;
    writeLocked(m_err, caption.isEmpty() ? text : caption + QStringLiteral(": ") + text);
    if (buttons != MsgButtons::YesNo)
        return Answer::Ok;
    if (!m_questionInput)
        return m_yesNoAnswer;
    std::FILE* in = m_questionInput;
    std::fputs("[y/N] ", m_err);
    std::fflush(m_err);
    // Other threads keep printing while the user types.
    lock.unlock();
    if (!WaitForInputLine(in))
        return Answer::No;
    char line[64] = {};
    if (!std::fgets(line, sizeof line, in))
        return Answer::No;
    return line[0] == 'y' || line[0] == 'Y' ? Answer::Yes : Answer::No;
}

void ConsoleUi::requestLogin(const QString& url)
{
    std::lock_guard lock(m_mutex);
    writeLocked(m_err, QStringLiteral("login page: ") + url);
}

void ConsoleUi::openFolder(const QString& path)
{
    std::lock_guard lock(m_mutex);
    writeLocked(m_err, QStringLiteral("folder: ") + path);
}

void ConsoleUi::openUrl(const QString& url)
{
    std::lock_guard lock(m_mutex);
    writeLocked(m_err, QStringLiteral("page: ") + url);
}

void ConsoleUi::watchMemberChecked(const WatchFinding& finding)
{
    const QString address = EscapeForTerminal(finding.address);
    std::lock_guard lock(m_mutex);
    if (!finding.read) {
        writeLocked(m_out, address + (finding.fetched ? QStringLiteral("\t-\t-\t-\t-") : QStringLiteral("\t-\t-\t-")));
        writeLocked(m_err, QStringLiteral("corvina-cli: ") + address + QStringLiteral(": 无法读取：") +
                               EscapeForTerminal(finding.reason));
        return;
    }
    QString line = address + QLatin1Char('\t') + QString::number(finding.newAlbums) + QLatin1Char('\t') +
                   QString::number(finding.newPictures) + QLatin1Char('\t') + QString::number(finding.unreadable);
    if (finding.fetched)
        line += QLatin1Char('\t') + QString::number(finding.fetchedPictures);
    writeLocked(m_out, line);
    QStringList left;
    if (finding.userChanged > 0)
        left << QStringLiteral("已修改的%1张未覆盖").arg(finding.userChanged);
    if (finding.userDeleted > 0)
        left << QStringLiteral("已删除的%1张未重新下载").arg(finding.userDeleted);
    if (!left.isEmpty())
        writeLocked(m_err, QStringLiteral("corvina-cli: ") + address + QStringLiteral(": ") + left.join(u'，'));
    if (!finding.unreadableWhy.isEmpty())
        for (const QString& album : finding.unreadableWhy.split(QLatin1Char('\n')))
            writeLocked(m_err, QStringLiteral("corvina-cli: ") + address + QStringLiteral(": 无法读取的相册：") +
                                   EscapeForTerminal(album));
}

} // namespace corvina::cli
