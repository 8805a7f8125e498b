#pragma once

// What the window shows of the runs. The core reports where each of its
// three runs stands (RunPhase) and what the status lines say; this class
// turns that into the state of every control the runs touch, in one
// function (apply): which buttons are enabled, which say "终止..." and
// when, which fields are locked, what the links and check boxes allow.
// To change what a widget does during a run, change apply().
//
// UI thread only: WindowUi carries the core's events here in the order
// they were made.

#include "state/userinterface.h"

#include <QList>

#include <memory>

class QAbstractButton;
class QComboBox;
class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QWidget;

namespace corvina::notify {
class TaskbarProgress;
}

namespace corvina::gui {

// The controls the runs change; the window owns them.
struct RunControls {
    QLabel* notice = nullptr;  // covers the status lines until the first list run
    QLabel* status1 = nullptr; // phase line
    QLabel* status2 = nullptr; // progress line
    QProgressBar* progress = nullptr;
    QComboBox* site = nullptr;
    QComboBox* address = nullptr;
    QPushButton* listButton = nullptr;
    QPushButton* downloadButton = nullptr;
    QComboBox* savePath = nullptr;
    QPushButton* chooseFolder = nullptr;
    QGroupBox* albumGroup = nullptr;
    QList<QWidget*> rateLinks; // never shown, but kept in step
    QWidget* exportLink = nullptr;
    QWidget* filterLink = nullptr;
    QWidget* findLink = nullptr;
    QAbstractButton* preview = nullptr;
    QAbstractButton* selectAll = nullptr;
};

class RunPresenter {
public:
    // Sets every control to the state of three idle runs before any list.
    explicit RunPresenter(RunControls controls);
    ~RunPresenter();

    void runPhaseChanged(Run run, RunPhase phase);
    void statusChanged(StatusLine line, const QString& text);
    void albumListEnded(int albums);
    void downloadProgress(int finished, int total);
    // The download ended with failedPictures pictures it could not fetch:
    // the taskbar button keeps its progress in the error state until the
    // next download, or goes back to plain when nothing failed.
    void downloadEnded(unsigned failedPictures);
    // The preview box set the grid's mode (list or preview) and a fill
    // started: the search and filter links only serve the list mode.
    void gridModeChosen(bool preview);

    RunPhase phase(Run run) const;

private:
    // Every control's state from the runs' phases and what the last list
    // run found.
    void apply();
    void hideNotice();

    RunControls m_controls;
    RunPhase m_list = RunPhase::Idle;
    RunPhase m_download = RunPhase::Idle;
    RunPhase m_preview = RunPhase::Idle;
    int m_albums = 0;              // albums of the last list run
    bool m_searchLinksOpen = true; // "查找" and "筛选": off in the preview mode until the next list run
    // The download's progress on the window's taskbar button too.
    std::unique_ptr<notify::TaskbarProgress> m_taskbar;
};

} // namespace corvina::gui
