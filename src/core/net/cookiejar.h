#pragma once

// The program's cookie store: a libcurl share handle (with the locks it
// needs) that every exchange given the jar attaches to, so a cookie set by
// any response is sent by later exchanges from any thread. It is persisted
// as a Netscape cookie file (mode 0600) in the program folder.
//
// Each front end (the window's main, corvina-cli's main) makes one jar,
// opens and saves it, and hands it on by reference: to Services, whose runs
// put it into their PageContext and PoolParams, and to the login window.
// It must outlive every exchange that uses it.

#include <QByteArray>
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

// One line of a Netscape cookie file in the exact form the jar keeps and
// writes back, or an empty array for comments and for lines that are
// malformed or expired at now (seconds since 1970). Seven tab-separated
// fields (a missing seventh is an empty value): a host name (one leading dot
// is taken from the sub-domain flag), TRUE or FALSE in any case, a path
// starting with '/', TRUE or FALSE, an expiry that fits a signed 64-bit
// count of seconds (0 for a session cookie; fractions are cut), a name
// without '=' or ';', a value without ';'; no field holds a control
// character. "#HttpOnly_" before the line is kept.
QByteArray NormalisedCookieLine(QByteArray line, qint64 now);

class CookieJar final {
public:
    // An empty jar with no file; open() sets one.
    CookieJar();
    ~CookieJar();

    // Sets the Netscape cookie file (usually <program folder>/cookies.txt)
    // and loads it when it exists.
    bool open(const QString& path);
    // Writes every cookie to the file set with open(); mode 0600.
    bool save() const;
    // Adds one cookie. domain with a leading '.' covers sub-domains; an
    // expiry of 0 makes a session cookie. False for a cookie whose line
    // NormalisedCookieLine refuses (empty domain or name, control
    // characters, a path not starting with '/', ...).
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
    // expired lines are skipped, see NormalisedCookieLine). Returns the count
    // added, -1 when the file cannot be read.
    int importNetscapeFile(const QString& path);
    // Removes every cookie.
    void clear();
    // Number of cookies held (for tests and status texts).
    int count() const;
    // Every cookie held, as the Netscape lines save() writes.
    QList<QByteArray> lines() const;

    // The CURLSH* the client attaches to each easy handle of an exchange
    // that carries this jar (HttpRequest::cookies).
    void* shareHandle() const;

    CookieJar(const CookieJar&) = delete;
    CookieJar& operator=(const CookieJar&) = delete;

private:
    struct Impl;
    Impl* d;
};

} // namespace corvina
