// Windows: no desktop store is asked; every value in the file is sealed
// with DPAPI for the Windows user who saved it (CryptProtectData), so the
// file alone, copied elsewhere or read by another user, tells nothing.

#include "settings/secretstore.h"

#include <QStandardPaths>

#include <windows.h>

#include <wincrypt.h>

namespace corvina {

QString SecretStore::DefaultFolder()
{
    // %LOCALAPPDATA%: the user's and this machine's (DPAPI's seal is too).
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Corvina");
}

bool SecretStore::desktopAvailable() const
{
    return false;
}

std::optional<QString> SecretStore::desktopLookup(const QString&) const
{
    return std::nullopt;
}

bool SecretStore::desktopSave(const QString&, const QString&, const QString&) const
{
    return false;
}

void SecretStore::desktopForget(const QString&) const {}

QByteArray SecretStore::seal(const QByteArray& plain)
{
    DATA_BLOB in{DWORD(plain.size()), reinterpret_cast<BYTE*>(const_cast<char*>(plain.constData()))};
    DATA_BLOB out{};
    if (!CryptProtectData(&in, L"Corvina", nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out))
        return {};
    QByteArray sealed(reinterpret_cast<const char*>(out.pbData), qsizetype(out.cbData));
    LocalFree(out.pbData);
    return sealed;
}

std::optional<QByteArray> SecretStore::unseal(const QByteArray& sealed)
{
    DATA_BLOB in{DWORD(sealed.size()), reinterpret_cast<BYTE*>(const_cast<char*>(sealed.constData()))};
    DATA_BLOB out{};
    if (!CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out))
        return std::nullopt;
    QByteArray plain(reinterpret_cast<const char*>(out.pbData), qsizetype(out.cbData));
    LocalFree(out.pbData);
    return plain;
}

} // namespace corvina
