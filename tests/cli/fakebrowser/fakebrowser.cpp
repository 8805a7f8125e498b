// A stand-in for a Chromium-family browser on its DevTools pipe, for the
// login tests where no real one can run (Windows under Wine): takes the pipe
// where the browser takes it (descriptors 3 and 4; on Windows the handles of
// --remote-debugging-io-pipes=READ,WRITE), opens one page, answers
// Storage.getCookies with a cookie of the service and one of another site,
// and closes its page (as a person closing the window) after the second
// reading. With --fake-silent it never answers; with --fake-exit it ends at
// once.

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <cstdio>
#include <cstring>
#include <string>

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace {

#ifdef _WIN32
HANDLE g_in = nullptr, g_out = nullptr;
bool ReadSome(char* buf, int size, int* got)
{
    DWORD n = 0;
    if (!ReadFile(g_in, buf, DWORD(size), &n, nullptr) || n == 0)
        return false;
    *got = int(n);
    return true;
}
void WriteAll(const QByteArray& bytes)
{
    DWORD n = 0;
    WriteFile(g_out, bytes.constData(), DWORD(bytes.size()), &n, nullptr);
}
#else
bool ReadSome(char* buf, int size, int* got)
{
    const ssize_t n = read(3, buf, size_t(size));
    if (n <= 0)
        return false;
    *got = int(n);
    return true;
}
void WriteAll(const QByteArray& bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(4, bytes.constData() + done, size_t(bytes.size() - done));
        if (n <= 0)
            return;
        done += n;
    }
}
#endif

void Send(const QJsonObject& o)
{
    WriteAll(QJsonDocument(o).toJson(QJsonDocument::Compact) + QByteArray(1, '\0'));
}

QJsonObject Cookie(const char* name, const char* domain)
{
    return {{"name", name},      {"value", "corvina-demo-session-7f3a"},
            {"domain", domain},  {"path", "/"},
            {"expires", -1},     {"session", true},
            {"httpOnly", false}, {"secure", false}};
}

} // namespace

int main(int argc, char** argv)
{
    bool silent = false;
    bool pipe = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        silent = silent || a == "--fake-silent";
        if (a == "--fake-exit")
            return 0;
        pipe = pipe || a == "--remote-debugging-pipe";
#ifdef _WIN32
        const std::string key = "--remote-debugging-io-pipes=";
        if (a.rfind(key, 0) == 0) {
            unsigned long long r = 0, w = 0;
            if (std::sscanf(a.c_str() + key.size(), "%llu,%llu", &r, &w) == 2) {
                g_in = HANDLE(uintptr_t(r));
                g_out = HANDLE(uintptr_t(w));
            }
        }
#endif
    }
#ifdef _WIN32
    if (!g_in || !g_out)
        return 2;
#endif
    if (!pipe)
        return 2;
    QByteArray buffer;
    int readings = 0;
    char chunk[4096];
    int got = 0;
    while (ReadSome(chunk, sizeof chunk, &got)) {
        buffer.append(chunk, got);
        qsizetype end;
        while ((end = buffer.indexOf('\0')) >= 0) {
            const QJsonObject m = QJsonDocument::fromJson(buffer.left(end)).object();
            buffer.remove(0, end + 1);
            if (silent)
                continue;
            const int id = m.value("id").toInt();
            const QString method = m.value("method").toString();
            if (method == QLatin1String("Target.setDiscoverTargets")) {
                Send({{"id", id}, {"result", QJsonObject()}});
                Send({{"method", "Target.targetCreated"},
                      {"params",
                       QJsonObject{{"targetInfo",
                                    QJsonObject{{"targetId", "P1"}, {"type", "page"}, {"url", "about:blank"}}}}}});
            } else if (method == QLatin1String("Storage.getCookies")) {
                const QJsonArray cookies{Cookie("NTES_SESS", ".svc.localhost"), Cookie("OTHER", "other.example")};
                Send({{"id", id}, {"result", QJsonObject{{"cookies", cookies}}}});
                if (++readings == 2)
                    Send({{"method", "Target.targetDestroyed"}, {"params", QJsonObject{{"targetId", "P1"}}}});
            } else if (method == QLatin1String("Browser.close")) {
                Send({{"id", id}, {"result", QJsonObject()}});
                return 0;
            } else {
                Send({{"id", id}, {"result", QJsonObject()}});
            }
        }
    }
    return 0;
}
