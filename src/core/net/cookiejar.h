#pragma once

// One cookie store for the whole process: a libcurl share handle (with the
// locks it needs) that every exchange attaches to, so a cookie set by any
// response is sent by later exchanges from any thread. It is persisted as a
// Netscape cookie file (mode 0600) in the program folder.

#include <QList>
#include <QString>

namespace corvina {

// One cookie as the jar holds it.
struct Cookie {
    QString domain; // with a leading '.' it also covers sub-domains; else this host only
    QString path = QStringLiteral("/");
    QString name;
    QString value;
    qint64 expiresUnix = 0; // 0: a session cookie
    bool secure = false;
    bool httpOnly = false;

    bool operator==(const Cookie&) const = default;
};

// The cookie file every front end keeps in the program folder.
inline constexpr char16_t kCookieFileName[] = u"cookies.txt";

class CookieJar final {
public:
    // The process-wide jar.
    static CookieJar& instance();

    // Sets the Netscape cookie file (usually <program folder>/cookies.txt)
    // and loads it when it exists.
    bool open(const QString& path);
    // Writes every cookie to the file set with open(); mode 0600.
    bool save() const;
    // Adds one cookie. domain with a leading '.' covers sub-domains; an
    // expiry of 0 makes a session cookie. False for an empty domain or name
    // or a field holding a tab or line break.
    bool addCookie(const QString& domain, const QString& path, const QString& name, const QString& value,
                   bool secure = false, qint64 expiresUnix = 0, bool httpOnly = false);
    bool addCookie(const Cookie& cookie);
    // Removes the cookie with this domain (the same form as when added:
    // with or without the leading '.'), path and name. Removing a cookie
    // the jar does not hold is no error.
    bool removeCookie(const QString& domain, const QString& path, const QString& name);
    // Every cookie held, expired ones left out.
    QList<Cookie> cookies() const;
    // Adds every cookie of a Netscape cookie file (as browser export tools
    // and curl write it, #HttpOnly_ lines included; comments, malformed and
    // expired lines are skipped). Returns the count added, -1 when the file
    // cannot be read.
    int importNetscapeFile(const QString& path);
    // Removes every cookie.
    void clear();
    // Number of cookies held (for tests and status texts).
    int count() const;

    // The CURLSH* the client attaches to each easy handle.
    void* shareHandle() const;

    CookieJar(const CookieJar&) = delete;
    CookieJar& operator=(const CookieJar&) = delete;

private:
    CookieJar();
    ~CookieJar();
    struct Impl;
    Impl* d;
};

} // namespace corvina
