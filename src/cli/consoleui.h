#pragma once

// The UserInterface of the command-line front end. The main thread plays
// the UI thread (it presses the run buttons with the inputs from the
// command line and waits); runs call the rest
// from their worker threads, so every call takes the one lock. Nothing is
// queued: each call is answered at once.
//
// Echoed progress lines come by the thousand in a large album (one per
// picture listed and one per picture saved). To a terminal each is written
// at once; to a file or a pipe they are written in batches: at the latest
// with the first line 100 ms after the last batch, and always before any
// other line (a phase line such as the run's last, an error, a question)
// and when the console goes.

#include "state/userinterface.h"

#include <QString>

#include <chrono>
#include <cstdio>
#include <mutex>
#include <vector>

namespace corvina::cli {

class ConsoleUi final : public UserInterface {
public:
    // out: status lines and album lines; err: message box texts and notes.
    explicit ConsoleUi(std::FILE* out = stdout, std::FILE* err = stderr);
    ~ConsoleUi();
    ConsoleUi(const ConsoleUi&) = delete;
    ConsoleUi& operator=(const ConsoleUi&) = delete;

    // Answer of Yes/No message boxes (Answer::Yes or Answer::No; Answer::No unless set).
    void setYesNoAnswer(Answer answer);
    // Yes/No message boxes read their answer from this stream instead: the
    // question, then "[y/N] " on the error stream, and a line whose first
    // character is 'y' or 'Y' answers yes; any other line or the end of the
    // input answers no. Null (the default): the answer set above.
    void setQuestionInput(std::FILE* in);
    // Print every new text of the two status lines on its own line.
    void setEchoStatus(bool echo);
    // Show each new text of the progress line in place on the error stream
    // (a terminal: carriage return, text, clear to the end of the line).
    void setProgressInPlace(bool inPlace);
    // Clears a progress line shown in place, so what follows starts clean.
    void endProgress();

    // Number of message boxes shown so far.
    int messageCount() const;
    // Last text of a status line (after a run: its final text).
    QString statusText(StatusLine line) const;
    // Writes one line (UTF-8, '\n' appended) to the output stream under the lock.
    void printLine(const QString& line);

    void statusChanged(StatusLine line, const QString& text) override;
    void openFolder(const QString& path) override;
    void openUrl(const QString& url) override;
    Answer messageBox(const QString& text, const QString& caption, MsgButtons buttons) override;
    void requestLogin(const QString& url) override;
    // A line per checked member: address, new albums and new pictures,
    // tab-separated; an unreadable member prints "-" for both counts and
    // its reason on the error stream.
    void watchMemberChecked(const WatchFinding& finding) override;
    // On the error stream, as "corvina-cli: " and the text.
    void ledgerNotice(const QString& text) override;

private:
    // A line at once (flushed), or an echoed progress line to the output
    // stream (the only stream written Batched), which may wait for the
    // next batch (see above).
    enum class Pace { Now, Batched };
    void writeLocked(std::FILE* stream, const QString& line, Pace pace = Pace::Now);

    mutable std::mutex m_mutex;
    std::FILE* m_out;
    std::FILE* m_err;
    const bool m_outIsTerminal;
    std::chrono::steady_clock::time_point m_lastFlush;
    Answer m_yesNoAnswer = Answer::No;
    std::FILE* m_questionInput = nullptr;
    bool m_echoStatus = false;
    bool m_progressInPlace = false;
    bool m_progressShown = false;
    int m_messages = 0;
    QString m_texts[2]; // by StatusLine
};

} // namespace corvina::cli
