#pragma once

#include "runs/downloadrun.h"
#include "runs/listrun.h"
#include "state/userinterface.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <mutex>
#include <vector>

namespace corvina::test {

// A UserInterface for tests of every run: records each event, in order, as
// one line of text, keeps the last text of each status line and the last
// phase of each run, and answers message boxes from a queue. It also stands in for the window's inputs:
// the test sets them, and listInput()/downloadInput() take them as the
// window's button operations do. Thread-safe: runs call it from their
// worker threads while the test reads it.
//
// Event lines:
//   "run list|download|preview idle|running|stopping"   runPhaseChanged
//   "status1 <text>" / "status2 <text>"  statusChanged (phase / progress line)
//   "listed <albums>"         albumListEnded
//   "remember <address>"      addressRemembered
//   "grid reset" / "thumbs clear" / "grid refresh"
//   "added <index>"           albumAdded (the rows in addedRows())
//   "cover <index> <file>"    coverFetched
//   "box <caption>|<text>"    messageBox (also collected in messages())
//   "login <url>" / "open folder <path>" / "open url <url>"
//   "progress <finished> <total>"
//   "pool <seconds> <pictures>"
class RecordingUi final : public UserInterface {
public:
    // --- what the test sets -----------------------------------------------
    void setAddress(const QString& text);
    void setSavePath(const QString& text);
    // The sub-kind combo: shown or not, and its selection index.
    void setSubKind(bool shown, int selection);
    void setSelectedAlbums(std::vector<SelectedAlbum> picks);
    void setPreviewGrid(bool preview);
    // The inputs as the run buttons take them (not recorded as events).
    ListRunInput listInput() const;
    DownloadRunInput downloadInput() const;
    // The same for the albums and owner of a list run, with the download
    // settings of the site as they stand: what the window hands on.
    DownloadRunInput downloadInput(const ListRunResult& listed, const SettingsStore& settings) const;
    // Answers for the next message boxes, in order; when the queue is empty
    // a box is answered with defaultAnswer (Answer::Ok unless set).
    void queueAnswers(std::initializer_list<Answer> answers);
    void setDefaultAnswer(Answer answer);
    // What askProxyLogin answers (recorded as "proxy login <name>"); none
    // unless set.
    void setProxyLogin(std::optional<ProxyLogin> login);
    // Called after every recorded event, outside the lock, on the calling
    // thread (for example to press a button in the middle of a run).
    void setHook(std::function<void(const QString& event)> hook);

    // --- what the test reads ----------------------------------------------
    QStringList events() const;
    // Events whose line starts with prefix, in order.
    QStringList events(const QString& prefix) const;
    void clearEvents();
    // Message boxes shown, each "caption|text".
    QStringList messages() const;
    // Last text of a status line (empty when never set) and whether it was set.
    QString textOf(StatusLine line) const;
    bool hasText(StatusLine line) const;
    // Last phase reported for a run (Idle when none was).
    RunPhase phaseOf(Run run) const;
    // Albums of the last albumListEnded (-1 when none came).
    int listedAlbums() const;
    std::vector<int> addedIndices() const;
    std::vector<AlbumRow> addedRows() const;
    // The bytes the last coverFetched of the album handed over (empty when
    // none came).
    QByteArray coverBytes(int albumIndex) const;

    // --- UserInterface ------------------------------------------------------
    void runPhaseChanged(Run run, RunPhase phase) override;
    void statusChanged(StatusLine line, const QString& text) override;
    void albumListEnded(int albums) override;
    void addressRemembered(const QString& address) override;
    void gridReset() override;
    void thumbnailsCleared() override;
    void albumAdded(const AlbumRow& row) override;
    void gridRefreshDue() override;
    void coverFetched(int albumIndex, const QString& file, const QByteArray& bytes) override;
    void openFolder(const QString& path) override;
    void openUrl(const QString& url) override;
    void downloadProgress(int finished, int total) override;
    void poolFinished(int seconds, int pictures) override;
    Answer messageBox(const QString& text, const QString& caption, MsgButtons buttons) override;
    void requestLogin(const QString& url) override;
    std::optional<ProxyLogin> askProxyLogin(const QString& proxyName) override;

private:
    void record(const QString& line);

    mutable std::mutex m_mutex;
    QStringList m_events;
    QStringList m_messages;
    QHash<int, QString> m_texts;         // by StatusLine
    QHash<int, RunPhase> m_phases;       // by Run
    QHash<int, QByteArray> m_coverBytes; // by album index
    int m_listed = -1;
    std::optional<ProxyLogin> m_proxyLogin;
    std::vector<AlbumRow> m_added;
    QString m_address;
    QString m_savePath;
    bool m_subKindShown = false;
    int m_subKindSelection = -1;
    std::vector<SelectedAlbum> m_picks;
    bool m_previewGrid = false;
    std::deque<Answer> m_answers;
    Answer m_defaultAnswer = Answer::Ok;
    std::function<void(const QString&)> m_hook;
};

} // namespace corvina::test
