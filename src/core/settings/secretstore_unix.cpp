// The desktop's secret store through libsecret (when the build has it), and
// the file's values as they are: the file is the user's alone (0600), which
// is what keeps them; encoding them with a key kept beside them would add
// nothing.

#include "settings/secretstore.h"

#include <QDir>
#include <QFileInfo>

#ifdef CORVINA_HAVE_LIBSECRET
#include <libsecret/secret.h>
#endif

namespace corvina {

namespace {

#ifdef CORVINA_HAVE_LIBSECRET
const SecretSchema* Schema()
{
    static const SecretSchema schema = {
        "org.corvina.Secret",
        SECRET_SCHEMA_NONE,
        {{"name", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
        0,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
    };
    return &schema;
}
#endif

} // namespace

QString SecretStore::DefaultFolder()
{
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    if (state.isEmpty() || !QDir::isAbsolutePath(state))
        state = QDir::homePath() + QStringLiteral("/.local/state");
    return state + QStringLiteral("/corvina");
}

bool SecretStore::desktopAvailable() const
{
#ifdef CORVINA_HAVE_LIBSECRET
    // Without a session bus GLib would try to start one (dbus-launch) for a
    // program that may run unattended: the file serves then.
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return true;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return !runtime.isEmpty() && QFileInfo::exists(runtime + QStringLiteral("/bus"));
#else
    return false;
#endif
}

std::optional<QString> SecretStore::desktopLookup(const QString& name) const
{
#ifdef CORVINA_HAVE_LIBSECRET
    GError* error = nullptr;
    const QByteArray key = name.toUtf8();
    gchar* value = secret_password_lookup_sync(Schema(), nullptr, &error, "name", key.constData(), nullptr);
    if (error)
        g_error_free(error);
    if (!value)
        return std::nullopt;
    QString out = QString::fromUtf8(value);
    secret_password_free(value);
    return out;
#else
    Q_UNUSED(name);
    return std::nullopt;
#endif
}

bool SecretStore::desktopSave(const QString& name, const QString& value, const QString& label) const
{
#ifdef CORVINA_HAVE_LIBSECRET
    GError* error = nullptr;
    const QByteArray key = name.toUtf8();
    const QByteArray secret = value.toUtf8();
    const QByteArray shown = label.toUtf8();
    const gboolean ok =
        secret_password_store_sync(Schema(), SECRET_COLLECTION_DEFAULT, shown.constData(), secret.constData(), nullptr,
                                   &error, "name", key.constData(), nullptr);
    if (error)
        g_error_free(error);
    return ok;
#else
    Q_UNUSED(name);
    Q_UNUSED(value);
    Q_UNUSED(label);
    return false;
#endif
}

void SecretStore::desktopForget(const QString& name) const
{
#ifdef CORVINA_HAVE_LIBSECRET
    GError* error = nullptr;
    const QByteArray key = name.toUtf8();
    secret_password_clear_sync(Schema(), nullptr, &error, "name", key.constData(), nullptr);
    if (error)
        g_error_free(error);
#else
    Q_UNUSED(name);
#endif
}

QByteArray SecretStore::seal(const QByteArray& plain)
{
    return plain;
}

std::optional<QByteArray> SecretStore::unseal(const QByteArray& sealed)
{
    return sealed;
}

} // namespace corvina
