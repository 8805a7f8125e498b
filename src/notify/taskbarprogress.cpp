#include "notify/taskbarprogress.h"

#include <algorithm>

// What the button shows, the same on every platform; send() (in the
// platform's file) tells the desktop.

namespace corvina::notify {

void TaskbarProgress::show(int finished, int total)
{
    if (total <= 0) {
        clear();
        return;
    }
    const int permille = static_cast<int>(std::clamp<qint64>(qint64{finished} * 1000 / total, 0, 1000));
    // The dock redraws at each signal: only a change of a thousandth is told.
    if (m_visible && permille == m_permille)
        return;
    m_permille = permille;
    m_visible = true;
    send();
}

void TaskbarProgress::setFailed(bool failed)
{
    if (failed == m_failed)
        return;
    m_failed = failed;
    send();
}

void TaskbarProgress::clear()
{
    if (!m_visible && !m_failed)
        return;
    m_visible = false;
    m_failed = false;
    m_permille = -1;
    send();
}

} // namespace corvina::notify
