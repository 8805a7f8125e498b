/*
 * Loads and saves the program's settings through QSettings in INI format. Loading starts from an
 * object holding the defaults and overwrites a member only where the file's value passes its
 * check, so one bad value does not disturb the others. Saving writes the same keys, with modes
 * spelled by the name functions that the parse functions compare against. The numeric setters
 * apply the same limits as loading, and both share the path built by ProgramSettingsPath.
 */
#include "settings/programsettings.h"

#include <QDir>
#include <QSettings>
#include <QUrl>

#include <optional>

namespace corvina {

namespace {

// QSettings takes the part before the slash as the INI section, so this is BusyRetries under
// [download].
const QString kBusyRetriesKey = QStringLiteral("download/BusyRetries");
const QString kLongestWaitKey = QStringLiteral("download/LongestWaitSeconds");
const QString kPassingRetriesKey = QStringLiteral("download/PassingRetries");
const QString kMissingOnlyKey = QStringLiteral("download/MissingOnly");
const QString kLoginBrowserKey = QStringLiteral("login/Browser");
const QString kDuplicatesKey = QStringLiteral("download/Duplicates");
const QString kWatchNotifyKey = QStringLiteral("watch/Notify");
const QString kProxyKey = QStringLiteral("network/Proxy");
const QString kBypassKey = QStringLiteral("network/Bypass");
const QString kCaFileKey = QStringLiteral("network/CAFile");

// A value as the person wrote it: QSettings splits a value at its commas
// into a list, which is joined again here.
QString ReadText(const QSettings& ini, const QString& key)
{
    // "Bypass=a.com,b.com" arrives as a list of two texts, for which QVariant::toString() would
    // give an empty string.
    const QVariant value = ini.value(key);
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList().join(QLatin1Char(','));
    return value.toString();
}

// The key's value as a whole number within [low, high]; nothing when it is
// missing, not a number or outside.
std::optional<qint64> ReadNumber(const QSettings& ini, const QString& key, qint64 low, qint64 high)
{
    const QVariant value = ini.value(key);
    if (!value.isValid())
        return std::nullopt;
    bool ok = false;
    // The whole text must be a number: "5x" sets ok to false, and so does an empty value.
    const qint64 number = value.toString().trimmed().toLongLong(&ok);
    // Nothing is clamped: 101 busy retries counts as no value, and the caller keeps its default of
    // 5.
    if (!ok || number < low || number > high)
        return std::nullopt;
    return number;
}

} // namespace

QString DuplicateModeName(DuplicateMode mode)
{
    switch (mode) {
    case DuplicateMode::Skip:
        return QStringLiteral("skip");
    case DuplicateMode::Link:
        return QStringLiteral("link");
    case DuplicateMode::Save:
        break;
    }
    return QStringLiteral("save");
}

std::optional<DuplicateMode> ParseDuplicateMode(const QString& name)
{
    const QString folded = name.trimmed().toLower();
    // Compares with the names DuplicateModeName gives, so each spelling is written once; a new
    // mode has to be added to this list as well, or its name is not read back.
    for (const DuplicateMode mode : {DuplicateMode::Save, DuplicateMode::Skip, DuplicateMode::Link})
        if (folded == DuplicateModeName(mode))
            return mode;
    return std::nullopt;
}

QString NotifyWhenName(NotifyWhen when)
{
    switch (when) {
    case NotifyWhen::Off:
        return QStringLiteral("off");
    case NotifyWhen::NewPictures:
        return QStringLiteral("new");
    case NotifyWhen::Problems:
        return QStringLiteral("problems");
    case NotifyWhen::Both:
        break;
    }
    return QStringLiteral("both");
}

std::optional<NotifyWhen> ParseNotifyWhen(const QString& name)
{
    // A missing key arrives here as an empty text, which matches no name, so load keeps its
    // default.
    const QString folded = name.trimmed().toLower();
    for (const NotifyWhen when : {NotifyWhen::Off, NotifyWhen::NewPictures, NotifyWhen::Problems, NotifyWhen::Both})
        if (folded == NotifyWhenName(when))
            return when;
    return std::nullopt;
}

QString ProgramSettingsPath(const QString& folder)
{
    // An empty folder gets no slash and gives the bare file name, which is relative to the current
    // directory; adding one would point to the root.
    QString path = QDir::fromNativeSeparators(folder);
    if (!path.isEmpty() && !path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return path + QString::fromUtf16(kProgramSettingsName);
}

ProgramSettings ProgramSettings::load(const QString& folder)
{
    ProgramSettings s;
    const QSettings ini(ProgramSettingsPath(folder), QSettings::IniFormat);
    if (const auto n = ReadNumber(ini, kBusyRetriesKey, 0, kMaxBusyRetries))
        s.m_busyRetries = static_cast<int>(*n);
    // The upper limit is 86400 seconds; 90000 in the file leaves the default of 300.
    if (const auto n = ReadNumber(ini, kLongestWaitKey, 0, kMaxLongestWait.count()))
        s.m_longestWait = std::chrono::seconds(*n);
    if (const auto n = ReadNumber(ini, kPassingRetriesKey, 0, kMaxPassingRetries))
        s.m_passingRetries = static_cast<int>(*n);
    if (const auto n = ReadNumber(ini, kMissingOnlyKey, 0, 1))
        s.m_missingOnly = *n == 1;
    if (const auto mode = ParseDuplicateMode(ini.value(kDuplicatesKey).toString()))
        s.m_duplicates = *mode;
    if (const auto when = ParseNotifyWhen(ini.value(kWatchNotifyKey).toString()))
        s.m_watchNotify = *when;
    // Replaces the whole of m_network, so the bypass list and certificate file must be read after
    // it or they would be lost. An empty or missing proxy value parses as the system mode.
    if (const auto network = ParseProxySetting(ReadText(ini, kProxyKey)))
        s.m_network = *network;
    s.m_network.bypass = ReadText(ini, kBypassKey).trimmed();
    s.m_network.caFile = ReadText(ini, kCaFileKey).trimmed();
    s.m_loginBrowser = ReadText(ini, kLoginBrowserKey).trimmed();
    return s;
}

bool ProgramSettings::save(const QString& folder) const
{
    QSettings ini(ProgramSettingsPath(folder), QSettings::IniFormat);
    ini.setValue(kBusyRetriesKey, m_busyRetries);
    // The count's own integer type varies between platforms; qint64 is one that QVariant can be
    // built from directly.
    ini.setValue(kLongestWaitKey, static_cast<qint64>(m_longestWait.count()));
    ini.setValue(kPassingRetriesKey, m_passingRetries);
    ini.setValue(kMissingOnlyKey, m_missingOnly ? 1 : 0);
    ini.setValue(kDuplicatesKey, DuplicateModeName(m_duplicates));
    ini.setValue(kWatchNotifyKey, NotifyWhenName(m_watchNotify));
    // Never a password in this file: the secret store keeps it
    // (state/services.cpp moves it there first).
    NetworkSettings written = m_network;
    const QUrl proxy(written.proxyUrl);
    if (!proxy.password().isEmpty())
        written.proxyUrl = proxy.adjusted(QUrl::RemoveUserInfo).toString(QUrl::FullyEncoded);
    ini.setValue(kProxyKey, ProxySettingText(written));
    ini.setValue(kBypassKey, m_network.bypass);
    ini.setValue(kCaFileKey, m_network.caFile);
    ini.setValue(kLoginBrowserKey, m_loginBrowser);
    // Writes to the file now, so that the status below covers the write; otherwise it could happen
    // in the destructor, after the result was decided.
    ini.sync();
    return ini.status() == QSettings::NoError;
}

void ProgramSettings::setBusyRetries(int retries)
{
    // A value out of range gives the default, not the nearest limit: both -1 and 101 give 5.
    m_busyRetries = retries < 0 || retries > kMaxBusyRetries ? kDefaultBusyRetries : retries;
}

void ProgramSettings::setPassingRetries(int retries)
{
    // 0 is within range and is kept, which turns these retries off.
    m_passingRetries = retries < 0 || retries > kMaxPassingRetries ? kDefaultPassingRetries : retries;
}

void ProgramSettings::setLongestWait(std::chrono::seconds wait)
{
    // Exactly 24 hours is still accepted; one second more gives the default of 300 seconds.
    m_longestWait = wait.count() < 0 || wait > kMaxLongestWait ? kDefaultLongestWait : wait;
}

} // namespace corvina
