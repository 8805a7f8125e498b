#include "consoleoutput.h"

#include <fcntl.h>
#ifdef _WIN32
#include <io.h>
#include <sys/stat.h>
#include <windows.h>
#else
#include <QFile>
#include <unistd.h>
#endif

namespace corvina::cli {

void PrepareConsoleOutput()
{
#ifdef _WIN32
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
#endif
}

void WriteText(std::FILE* stream, const QString& text)
{
#ifdef _WIN32
    // A console takes wide text as it is; bytes it would read in its own
    // code page (936 for a Chinese user), which garbles UTF-8.
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    DWORD mode = 0;
    if (handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode)) {
        std::fflush(stream);
        const auto* units = reinterpret_cast<const wchar_t*>(text.utf16());
        qsizetype left = text.size();
        while (left > 0) {
            // In pieces: old consoles refuse one large write.
            const DWORD piece = static_cast<DWORD>(std::min<qsizetype>(left, 8192));
            DWORD written = 0;
            if (!WriteConsoleW(handle, units, piece, &written, nullptr) || written == 0)
                return;
            units += written;
            left -= written;
        }
        return;
    }
#endif
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stream);
}

void SendOutputTo(const QString& path)
{
    std::fflush(stdout);
    std::fflush(stderr);
#ifdef _WIN32
    const int fd = _wopen(reinterpret_cast<const wchar_t*>(path.utf16()), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY,
                          _S_IREAD | _S_IWRITE);
    if (fd < 0)
        return;
    _dup2(fd, _fileno(stdout));
    _dup2(fd, _fileno(stderr));
    _close(fd);
#else
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    ::dup2(fd, fileno(stdout));
    ::dup2(fd, fileno(stderr));
    ::close(fd);
#endif
    // One file behind both streams: no buffer, so the lines keep their order.
    std::setvbuf(stdout, nullptr, _IONBF, 0);
}

} // namespace corvina::cli
