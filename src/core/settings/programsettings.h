#pragma once

// The program's own settings: "corvina.ini" in the program folder, beside
// "soft.dat" (whose fixed layout has no room for new values). A plain INI
// file a person may edit; it is read at start, and a missing file, a missing
// key or a value out of range gives the key's default.
//
// [download]
// BusyRetries=5          how often a request the service refused as busy
//                        (429, 503) is made again before it fails
// LongestWaitSeconds=300 the longest wait the service may ask for; a longer
//                        one is not waited, the request fails at once
// PassingRetries=3       how often a request that failed in passing (the
//                        connection refused or reset, no answer in time,
//                        500, 502, 504) is made again; for a picture, in
//                        its first pass and the last pass together (two
//                        requests each at 3); 0: every request is made once
//                        and a failed picture gets no last pass
// MissingOnly=0          1: the window's downloads fetch only what the album
//                        ledger finds missing ("只下载缺少的图片")
// Duplicates=save        what a download does with a picture whose bytes are
//                        already saved under the same save folder: save (write
//                        it all the same), skip (write nothing, record it as a
//                        copy of that file) or link (a hard link to that file,
//                        a copy where the file system cannot link)
//
// [network]
// Proxy=system           system (what the platform says for each address:
//                        on Linux libproxy, which reads the environment's
//                        http_proxy/https_proxy/all_proxy/no_proxy, GNOME's
//                        or KDE's settings and a PAC script; on Windows the
//                        user's Internet Settings with the automatic
//                        configuration script and WPAD), none (always
//                        direct), or a proxy address http://host:port,
//                        https://, socks5://, socks5h://
// Bypass=                hosts reached directly whatever the proxy says:
//                        names separated by commas, ".example.com" for
//                        every host below it
// CAFile=                a PEM file whose certificates are trusted beside
//                        the system's (a company proxy that inspects TLS);
//                        certificates are always verified
//
// [login]
// Browser=               the browser the login opens: edge, chrome, chromium or
//                        a program's path; empty: the first installed (Windows:
//                        Edge, Chrome, Chromium; elsewhere Chromium, Chrome).
//                        Set on Linux, the window logs in through it instead
//                        of its built-in login window
//
// [watch]
// Notify=both            the desktop notification at the end of a watch run
//                        (watch run --notify, the watch window's): both (when
//                        pictures came in and when something went wrong),
//                        new (new pictures only), problems (failures and a
//                        lapsed login only) or off

#include "settings/networksettings.h"

#include <QString>

#include <chrono>
#include <optional>

namespace corvina {

inline constexpr char16_t kProgramSettingsName[] = u"corvina.ini";

enum class DuplicateMode { Save, Skip, Link };

// When a watch run ends with a desktop notification.
enum class NotifyWhen { Off, NewPictures, Problems, Both };
// "off", "new", "problems", "both".
QString NotifyWhenName(NotifyWhen when);
// The value of one of those names (case and blanks aside); none otherwise.
std::optional<NotifyWhen> ParseNotifyWhen(const QString& name);

// "save", "skip", "link".
QString DuplicateModeName(DuplicateMode mode);
// The mode of one of those names (case and blanks aside); none otherwise.
std::optional<DuplicateMode> ParseDuplicateMode(const QString& name);

class ProgramSettings final {
public:
    static constexpr int kDefaultBusyRetries = 5;
    static constexpr int kMaxBusyRetries = 100;
    static constexpr std::chrono::seconds kDefaultLongestWait{300};
    static constexpr int kDefaultPassingRetries = 3;
    static constexpr int kMaxPassingRetries = 10;
    static constexpr std::chrono::seconds kMaxLongestWait{24 * 60 * 60};

    // The defaults.
    ProgramSettings() = default;

    // Reads folder + "corvina.ini" (folder with or without a trailing
    // separator). Never fails: what cannot be read keeps its default.
    static ProgramSettings load(const QString& folder);
    // Writes every value to folder + "corvina.ini", replacing the file
    // whole. False when it cannot be written.
    bool save(const QString& folder) const;

    int busyRetries() const { return m_busyRetries; }
    void setBusyRetries(int retries);
    std::chrono::seconds longestWait() const { return m_longestWait; }
    void setLongestWait(std::chrono::seconds wait);
    int passingRetries() const { return m_passingRetries; }
    void setPassingRetries(int retries);
    bool missingOnly() const { return m_missingOnly; }
    void setMissingOnly(bool on) { m_missingOnly = on; }
    DuplicateMode duplicates() const { return m_duplicates; }
    void setDuplicates(DuplicateMode mode) { m_duplicates = mode; }
    NotifyWhen watchNotify() const { return m_watchNotify; }
    void setWatchNotify(NotifyWhen when) { m_watchNotify = when; }
    const QString& loginBrowser() const { return m_loginBrowser; }
    void setLoginBrowser(const QString& browser) { m_loginBrowser = browser.trimmed(); }
    const NetworkSettings& network() const { return m_network; }
    void setNetwork(const NetworkSettings& network) { m_network = network; }

private:
    int m_busyRetries = kDefaultBusyRetries;
    std::chrono::seconds m_longestWait = kDefaultLongestWait;
    int m_passingRetries = kDefaultPassingRetries;
    bool m_missingOnly = false;
    DuplicateMode m_duplicates = DuplicateMode::Save;
    NotifyWhen m_watchNotify = NotifyWhen::Both;
    NetworkSettings m_network;
    QString m_loginBrowser;
};

// The full path of the file in folder.
QString ProgramSettingsPath(const QString& folder);

} // namespace corvina
