#pragma once

// The values of a Chromium-family Cookies store, decrypted. The prefix of an
// encrypted value names its scheme:
// - Linux "v10": AES-128-CBC, key PBKDF2-HMAC-SHA1("peanuts", "saltysalt",
//   1 round, 16 bytes), IV of 16 spaces (the browser's basic password store);
//   "v11": the same with the password from the desktop's secret store
//   (libsecret), when this build and the desktop have one.
// - Windows "v10": AES-256-GCM (nonce: 12 bytes after the prefix, tag: the
//   last 16) with the key of "Local State" os_crypt.encrypted_key, unsealed
//   by DPAPI for the same Windows user; "v20" (app-bound) can be read by the
//   browser alone.
// Stores of meta version 24 and later put a SHA-256 of the host before the
// value; it is taken off.

#include "browser/browserprofiles.h"

#include <QByteArray>
#include <QString>

#include <memory>

namespace corvina {

enum class Decrypted { Ok, Unreadable, AppBound, NoKey };

class ChromiumDecryptor final {
public:
    // userDataDir: the folder holding "Local State" (the key on Windows).
    ChromiumDecryptor(BrowserStore store, const QString& userDataDir);
    ~ChromiumDecryptor();

    // Why the key could not be had (Chinese), when it could not.
    QString keyError() const;

    Decrypted decrypt(const QByteArray& encrypted, int metaVersion, QByteArray* plain);

    ChromiumDecryptor(const ChromiumDecryptor&) = delete;
    ChromiumDecryptor& operator=(const ChromiumDecryptor&) = delete;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace corvina
