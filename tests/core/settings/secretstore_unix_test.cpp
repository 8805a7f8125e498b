// The desktop's secret store: with a secret service on the session bus
// (GNOME Keyring on a private bus, its login keyring unlocked) a secret
// goes there and not into the file, is found by another store object, and
// is forgotten there.

#include "settings/secretstore.h"
#include "support/gui/privatebus.h"
#include "support/qstringprinter.h"
#include "support/sandbox.h"

#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace corvina {
namespace {

// Whether a name on the bus has an owner (dbus-send of the dbus package).
bool HasOwner(const QString& name)
{
    QProcess send;
    send.start(QStringLiteral("dbus-send"),
               {QStringLiteral("--session"), QStringLiteral("--dest=org.freedesktop.DBus"),
                QStringLiteral("--print-reply"), QStringLiteral("/org/freedesktop/DBus"),
                QStringLiteral("org.freedesktop.DBus.NameHasOwner"), QStringLiteral("string:") + name});
    return send.waitForFinished(5000) && send.readAllStandardOutput().contains("boolean true");
}

TEST(SecretStoreDesktop, ASecretServiceKeepsTheSecretInsteadOfTheFile)
{
    const QString keyring = QStandardPaths::findExecutable(QStringLiteral("gnome-keyring-daemon"));
    if (keyring.isEmpty() || !test::PrivateBus::available() ||
        QStandardPaths::findExecutable(QStringLiteral("dbus-send")).isEmpty())
        GTEST_SKIP() << "gnome-keyring-daemon or dbus-daemon is missing (Debian: gnome-keyring, dbus)";
    test::Sandbox home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_DATA_HOME", home.file(QStringLiteral("data")).toUtf8());
    qputenv("XDG_RUNTIME_DIR", home.path().toUtf8());
    test::PrivateBus bus;
    const QString address = bus.start();
    ASSERT_FALSE(address.isEmpty());
    qputenv("DBUS_SESSION_BUS_ADDRESS", address.toUtf8());

    // A login keyring made and unlocked with a password on standard input.
    QProcess daemon;
    daemon.start(keyring,
                 {QStringLiteral("--foreground"), QStringLiteral("--unlock"), QStringLiteral("--components=secrets")});
    ASSERT_TRUE(daemon.waitForStarted());
    daemon.write("test-keyring-password");
    daemon.waitForBytesWritten();
    daemon.closeWriteChannel();
    const auto stop = qScopeGuard([&daemon] {
        daemon.kill();
        daemon.waitForFinished();
    });
    if (!test::waitFor([] { return HasOwner(QStringLiteral("org.freedesktop.secrets")); }))
        GTEST_SKIP() << "GNOME Keyring did not take the secret service name: "
                     << daemon.readAllStandardError().toStdString();

    test::Sandbox state;
    SecretStore store(state.path(), SecretStore::Desktop::Try);
    ASSERT_TRUE(
        SaveProxyLogin(store, QStringLiteral("127.0.0.1:3128"), {QStringLiteral("bo"), QStringLiteral("pa55")}));
    EXPECT_EQ(store.lastPlace(), QStringLiteral("desktop"));
    EXPECT_FALSE(QFile::exists(store.filePath()));
    const auto back = LookupProxyLogin(SecretStore(state.path()), QStringLiteral("127.0.0.1:3128"));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->password, QStringLiteral("pa55"));
    // The file's copy is not what a lookup reads while the desktop has one.
    EXPECT_FALSE(SecretStore(state.path(), SecretStore::Desktop::Never).lookup(QStringLiteral("proxy 127.0.0.1:3128")));

    store.forget(QStringLiteral("proxy 127.0.0.1:3128"));
    EXPECT_FALSE(LookupProxyLogin(SecretStore(state.path()), QStringLiteral("127.0.0.1:3128")));
}

} // namespace
} // namespace corvina
