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

// A UserInterface for tests of every run: records each call, in order, as
// one line of text, keeps the last state of every control and answers
// message boxes from a queue. It also stands in for the window's inputs:
// the test sets them, and listInput()/downloadInput() take them as the
// window's button operations do. Thread-safe: runs call it from their
// worker threads while the test reads it.
//
// Event lines:
//   "text <ctl> <text>"       setControlText
//   "enable <ctl> 0|1"        setControlEnabled
//   "visible <ctl> 0|1"       setControlVisible
//   "check <ctl> 0|1"         setControlChecked
//   "entry <ctl> <text>"      addComboEntry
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
    void setInputText(int control, const QString& text);
    void setInputVisible(int control, bool visible);
    void setInputSelection(int control, int index);
    void setSelectedAlbums(std::vector<GridPick> picks);
    void setPreviewGrid(bool preview);
    // The inputs as the run buttons take them (not recorded as events).
    ListRunInput listInput() const;
    DownloadRunInput downloadInput() const;
    // Answers for the next message boxes, in order; when the queue is empty
    // a box is answered with defaultAnswer (kIdOk unless set).
    void queueAnswers(std::initializer_list<int> answers);
    void setDefaultAnswer(int answer);
    void setLoginResult(int result);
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
    // Last text set on a control (empty when never set) and whether it was set.
    QString textOf(int control) const;
    bool hasText(int control) const;
    // Last enabled/visible/checked state (defaultValue when never set).
    bool enabledOf(int control, bool defaultValue = true) const;
    bool visibleOf(int control, bool defaultValue = true) const;
    bool checkedOf(int control, bool defaultValue = false) const;
    std::vector<int> addedIndices() const;
    std::vector<AlbumRow> addedRows() const;

    // --- UserInterface ------------------------------------------------------
    void setControlText(int control, const QString& text) override;
    void setControlEnabled(int control, bool enabled) override;
    void setControlVisible(int control, bool visible) override;
    void setControlChecked(int control, bool checked) override;
    void addComboEntry(int control, const QString& text) override;
    void resetAlbumGrid() override;
    void clearThumbnails() override;
    void albumAdded(const AlbumRow& row) override;
    void refreshAlbumGrid() override;
    void coverFetched(int albumIndex, const QString& file) override;
    void openFolder(const QString& path) override;
    void openUrl(const QString& url) override;
    void downloadProgress(int finished, int total) override;
    void poolFinished(int seconds, int pictures) override;
    int messageBox(const QString& text, const QString& caption, MsgButtons buttons) override;
    int requestLogin(const QString& url) override;

private:
    void record(const QString& line);

    mutable std::mutex m_mutex;
    QStringList m_events;
    QStringList m_messages;
    QHash<int, QString> m_texts;
    QHash<int, bool> m_enabled, m_visible, m_checked;
    std::vector<AlbumRow> m_added;
    QHash<int, QString> m_inputTexts;
    QHash<int, bool> m_inputVisible;
    QHash<int, int> m_inputSelection;
    std::vector<GridPick> m_picks;
    bool m_previewGrid = false;
    std::deque<int> m_answers;
    int m_defaultAnswer = kIdOk;
    int m_loginResult = kIdOk;
    std::function<void(const QString&)> m_hook;
};

} // namespace corvina::test
