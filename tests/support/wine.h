#pragma once

// For tests built for Windows that run under Wine on this machine: whether
// they do, and the Task Scheduler service of the Wine session up before a
// test registers a task there.

namespace corvina::test {

// True in a Windows program under Wine (its ntdll has wine_get_version);
// false elsewhere, Linux included.
bool UnderWine();

// Starts Wine's Task Scheduler service and waits until it runs (up to a
// minute). schtasks starts it itself when it is not running, but gives up
// after ten seconds, which a busy machine's new Wine session can take: it
// then fails without a word. False when it did not come up, when it does
// not answer schtasks at once (or not under Wine).
bool WineTaskSchedulerRunning();

} // namespace corvina::test
