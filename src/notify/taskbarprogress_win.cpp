/*
 * Shows the progress through a COM taskbar object that attach() creates and the destructor
 * releases; until attach() has succeeded, send() does nothing.
 */
#include "notify/taskbarprogress.h"

#include <windows.h>

#include <shobjidl.h>

#include <algorithm>

namespace corvina::notify {

namespace {

ITaskbarList3* List(void* taskbar)
{
    return static_cast<ITaskbarList3*>(taskbar);
}

} // namespace

TaskbarProgress::TaskbarProgress(QString busAddress) : m_bus(std::move(busAddress)) {}

TaskbarProgress::~TaskbarProgress()
{
    if (m_taskbar)
        List(m_taskbar)->Release();
}

void TaskbarProgress::attach(quintptr window)
{
    m_window = window;
    // A second attach() only changes the window; the taskbar object is kept.
    if (m_taskbar)
        return;
    // COM is the GUI thread's already (Qt initialises it there).
    ITaskbarList3* list = nullptr;
    if (SUCCEEDED(CoCreateInstance(CLSID_TaskbarList, nullptr, CLSCTX_INPROC_SERVER, IID_ITaskbarList3,
                                   reinterpret_cast<void**>(&list))) &&
        SUCCEEDED(list->HrInit())) {
        m_taskbar = list;
    } else if (list) {
        // The object was created but HrInit() failed: its reference is given back here, and
        // m_taskbar stays null.
        list->Release();
    }
}

void TaskbarProgress::send()
{
    if (!m_taskbar || m_window == 0)
        return;
    const HWND window = reinterpret_cast<HWND>(m_window);
    // Hidden progress wins over the error state, so a failure colours the button only while
    // progress is visible.
    if (!m_visible) {
        List(m_taskbar)->SetProgressState(window, TBPF_NOPROGRESS);
        return;
    }
    List(m_taskbar)->SetProgressState(window, m_failed ? TBPF_ERROR : TBPF_NORMAL);
    List(m_taskbar)->SetProgressValue(window, static_cast<ULONGLONG>(std::max(0, m_permille)), 1000);
}

} // namespace corvina::notify
