// The secret store's file (where secrets go without a desktop store, and
// always on Windows, sealed there): each name found again, replaced and
// forgotten without touching the others, the file the user's alone and no
// value readable in it on Windows; a proxy's login round trip.

#include "settings/secretstore.h"
#include "support/qstringprinter.h"
#include "support/sandbox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace corvina {
namespace {

TEST(SecretStore, TheFileKeepsEachNameApartAndIsTheUsersAlone)
{
    test::Sandbox box;
    const QString folder = box.file(QStringLiteral("state/corvina"));
    SecretStore store(folder, SecretStore::Desktop::Never);
    EXPECT_EQ(store.lookup(QStringLiteral("a")), std::nullopt); // no file yet

    // Names and values with what a line-based file could trip on.
    const QList<std::pair<QString, QString>> secrets{
        {QStringLiteral("proxy 127.0.0.1:3128"), QStringLiteral("bo:pa55")},
        {QStringLiteral("with\ttab\nand newline"), QStringLiteral("密码\n第二行\t%41")},
        {QStringLiteral("proxy 127.0.0.1:3128x"), QStringLiteral("not the first")},
        {QStringLiteral("empty"), QString()},
    };
    for (const auto& [name, value] : secrets)
        ASSERT_TRUE(store.save(name, value, QStringLiteral("label")));
    EXPECT_EQ(store.lastPlace(), store.filePath());
    for (const auto& [name, value] : secrets)
        EXPECT_EQ(SecretStore(folder, SecretStore::Desktop::Never).lookup(name), std::optional<QString>(value))
            << name.toStdString();

    ASSERT_TRUE(store.save(secrets[0].first, QStringLiteral("changed"), QStringLiteral("label")));
    store.forget(secrets[1].first);
    EXPECT_EQ(store.lookup(secrets[0].first), std::optional<QString>(QStringLiteral("changed")));
    EXPECT_EQ(store.lookup(secrets[1].first), std::nullopt);
    EXPECT_EQ(store.lookup(secrets[2].first), std::optional<QString>(secrets[2].second));

    QFile file(store.filePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
#ifdef Q_OS_WIN
    // Sealed by DPAPI: neither the value nor its base64 is in the file.
    EXPECT_FALSE(bytes.contains("changed"));
    EXPECT_FALSE(bytes.contains(QByteArray("changed").toBase64()));
    EXPECT_FALSE(bytes.contains(QByteArray("not the first").toBase64()));
#else
    const auto owner = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    EXPECT_EQ(file.permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser), owner);
    EXPECT_EQ(QFileInfo(folder).permissions() &
                  ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser),
              owner | QFileDevice::ExeOwner);
#endif
    file.close();

    // A damaged line is no secret and no crash; the others still read.
    QFile damaged(store.filePath());
    ASSERT_TRUE(damaged.open(QIODevice::Append));
    damaged.write("broken line without a tab\nbroken%20name\t!!!\n");
    damaged.close();
    EXPECT_EQ(store.lookup(QStringLiteral("broken name")).value_or(QString()), QString());
    EXPECT_EQ(store.lookup(secrets[0].first), std::optional<QString>(QStringLiteral("changed")));
}

#ifndef Q_OS_WIN
// A folder that was there before the store is not the store's to close:
// only the file is made the user's alone.
TEST(SecretStore, AFolderThatWasThereKeepsItsPermissions)
{
    test::Sandbox box;
    const QString folder = box.file(QStringLiteral("shared"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const auto open = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                      QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther;
    ASSERT_TRUE(QFile::setPermissions(folder, open));
    SecretStore store(folder, SecretStore::Desktop::Never);
    ASSERT_TRUE(store.save(QStringLiteral("proxy a:1"), QStringLiteral("secret"), QStringLiteral("label")));
    const auto user = QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser;
    EXPECT_EQ(QFileInfo(folder).permissions() & ~user, open);
    EXPECT_EQ(QFileInfo(store.filePath()).permissions() & ~user, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}
#endif

TEST(SecretStore, AProxyLoginComesBackWhateverItHolds)
{
    test::Sandbox box;
    SecretStore store(box.path(), SecretStore::Desktop::Never);
    const SavedProxyLogin login{QStringLiteral("DOMAIN\\bo:x@y"), QStringLiteral("p:a%s@s 密")};
    ASSERT_TRUE(SaveProxyLogin(store, QStringLiteral("proxy.example:8080"), login));
    const auto back = LookupProxyLogin(store, QStringLiteral("proxy.example:8080"));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->user, login.user);
    EXPECT_EQ(back->password, login.password);
    EXPECT_FALSE(LookupProxyLogin(store, QStringLiteral("proxy.example:8081")));
}

} // namespace
} // namespace corvina
