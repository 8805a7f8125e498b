#pragma once

// The download's progress on the window's taskbar button: on Linux through
// the launcher entry protocol (the signal com.canonical.Unity.LauncherEntry
// Update on the session bus, which GNOME's docks and KDE's task manager
// read, for the program's desktop entry); on Windows through
// ITaskbarList3 (SetProgressValue, SetProgressState, the error state when
// pictures failed). UI thread only.

#include <QString>

namespace corvina::notify {

class TaskbarProgress final {
public:
    // busAddress: the D-Bus to tell (empty: the session bus). Linux only.
    explicit TaskbarProgress(QString busAddress = {});
    ~TaskbarProgress();
    TaskbarProgress(const TaskbarProgress&) = delete;
    TaskbarProgress& operator=(const TaskbarProgress&) = delete;

    // The window whose button shows it (its native handle). Windows only.
    void attach(quintptr window);
    // finished of total pictures; total <= 0 hides it.
    void show(int finished, int total);
    // Pictures failed: the button says so (Windows' error state, the
    // launcher entry's urgent mark) until clear().
    void setFailed(bool failed);
    // The run ended: nothing shown.
    void clear();

private:
    void send();

    QString m_bus;
    int m_permille = -1; // what was told last, in thousandths
    bool m_visible = false;
    bool m_failed = false;
    quintptr m_window = 0;
    void* m_taskbar = nullptr; // Windows: the ITaskbarList3
};

} // namespace corvina::notify
