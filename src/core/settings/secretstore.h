#pragma once

// Secrets the program keeps for the user between runs (the login a proxy
// asked for), never in a settings file in clear. Where they go:
// - Linux: the desktop's secret store (the Secret Service over D-Bus,
//   through libsecret: GNOME Keyring, KWallet) when a session bus answers
//   for it; otherwise the file "secrets" in the per-user state folder, made
//   readable by the user alone (0600, its folder 0700).
// - Windows: the same file, each value sealed with DPAPI
//   (CryptProtectData) for the Windows user who saved it.
// A value is found again under its name; lookups never ask the person
// anything. Any thread; every call is one short blocking exchange with the
// store (the file is read and written whole under a lock of this object).

#include <QString>

#include <mutex>
#include <optional>

namespace corvina {

class SecretStore final {
public:
    enum class Desktop {
        Try,   // the desktop's store when there is one, else the file
        Never, // the file only (tests)
    };

    // folder: where the file goes; empty: DefaultFolder().
    explicit SecretStore(QString folder = {}, Desktop desktop = Desktop::Try);

    // The per-user state folder: $XDG_STATE_HOME/corvina (else
    // ~/.local/state/corvina) on Linux, %LOCALAPPDATA%\Corvina on Windows.
    static QString DefaultFolder();

    // The value saved under name, or none.
    std::optional<QString> lookup(const QString& name) const;
    // Saves value under name (replacing what was there); false when no
    // store took it.
    bool save(const QString& name, const QString& value, const QString& label);
    // Forgets name wherever it is kept.
    void forget(const QString& name);
    // Where the last save went: "desktop" or the file's path; empty
    // before a save.
    QString lastPlace() const;

    // The file of the secrets that did not go to the desktop's store.
    QString filePath() const;

private:
    // The platform's part: the desktop's store (Linux), sealing (Windows).
    bool desktopAvailable() const;
    std::optional<QString> desktopLookup(const QString& name) const;
    bool desktopSave(const QString& name, const QString& value, const QString& label) const;
    void desktopForget(const QString& name) const;
    static QByteArray seal(const QByteArray& plain);
    static std::optional<QByteArray> unseal(const QByteArray& sealed);

    std::optional<QString> fileLookup(const QString& name) const;
    bool fileSave(const QString& name, const std::optional<QString>& value) const;

    QString m_folder;
    Desktop m_desktop;
    mutable std::mutex m_mutex; // the file and m_lastPlace
    QString m_lastPlace;
};

// The login of the proxy "host:port" as the store keeps it.
struct SavedProxyLogin {
    QString user;
    QString password;
};
std::optional<SavedProxyLogin> LookupProxyLogin(const SecretStore& store, const QString& proxyName);
bool SaveProxyLogin(SecretStore& store, const QString& proxyName, const SavedProxyLogin& login);

} // namespace corvina
