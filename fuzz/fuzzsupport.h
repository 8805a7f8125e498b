#pragma once

// Shared pieces of the fuzz targets: a quiet process, a scratch folder, a
// user interface that answers nothing, and a check that aborts on a broken
// invariant so that libFuzzer keeps the input.

#include "state/userinterface.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

namespace corvina::fuzz {

// Drops Qt's log output (every rejected line would be reported), once.
void Quiet();

// A folder for the whole run, ending in '/'; removed when the process ends.
QString ScratchFolder();

// Writes bytes to name below the scratch folder and returns the path.
QString WriteScratchFile(const QString& name, const QByteArray& bytes);

QByteArray ReadFile(const QString& path);

[[noreturn]] void Fail(const char* what, const char* file, int line);

// Answers No to every question and never opens a window.
class SilentUi final : public UserInterface {
public:
    Answer messageBox(const QString&, const QString&, MsgButtons) override { return Answer::No; }
};

} // namespace corvina::fuzz

#define FUZZ_CHECK(condition)                                                                                          \
    do {                                                                                                               \
        if (!(condition))                                                                                              \
            ::corvina::fuzz::Fail(#condition, __FILE__, __LINE__);                                                     \
    } while (false)

#include "service/pagecontext.h"

namespace corvina {
class Services;
}

namespace corvina::fuzz {

// A program folder below the scratch folder whose extension settings point
// every service host at the loopback port 1, where nothing listens: a data
// call a walk makes fails at once. Returns the folder.
QString ServiceAppFolder();

// Services on that folder get the first-start settings; returns the page
// context of a run on them (the extension settings read).
PageContext PrepareServices(Services& services);

} // namespace corvina::fuzz
