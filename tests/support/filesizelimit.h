#pragma once

// A full disk for one scope: limits the size of files this process may
// write, with the signal that would end the process ignored; restores both.
// Windows has no such limit: there the object is never active, and the
// tests that need it are named in scripts/windows/test.sh.

#include <csignal>
#ifndef _WIN32
#include <sys/resource.h>
#endif

namespace corvina::test {

#ifdef _WIN32
class FileSizeLimit final {
public:
    explicit FileSizeLimit(long long) {}
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    bool active() const { return false; }
};
#else

class FileSizeLimit final {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_old);
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_old;
        limit.rlim_cur = bytes;
        m_active = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    bool active() const { return m_active; }

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = SIG_DFL;
    bool m_active = false;
};
#endif

} // namespace corvina::test
