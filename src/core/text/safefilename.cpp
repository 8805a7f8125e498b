#include "text/safefilename.h"

#include "text/textops.h"

#include <utility>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace corvina {

using namespace Qt::StringLiterals;

namespace {

// Names of this length or longer are replaced by the fallback name.
constexpr qsizetype kMaxNameUnits = 1000;
// An extension (with its dot) up to this long survives FitFileName.
constexpr qsizetype kMaxKeptExtensionLength = 16;

bool IsOnlyDots(const QString& name)
{
    for (const QChar c : name) {
        if (c != u'.')
            return false;
    }
    return true;
}

// Control characters have no place in a name: they hide in listings and an
// ESC can drive a terminal that prints the name. The tab is replaced, not
// removed (below).
bool IsControlCharacter(QChar c)
{
    const char16_t u = c.unicode();
    return u < 0x20 || (u >= 0x7f && u <= 0x9f);
}

bool IsRemovedCharacter(QChar c)
{
    if (c != u'\t' && IsControlCharacter(c))
        return true;
    switch (c.unicode()) {
    case u'\r':
    case u'\n':
    case u'\\':
    case u'/':
    case u':':
    case u'*':
    case u'?':
    case u'"':
    case u'<':
    case u'>':
    case u'|':
        return true;
    default:
        return false;
    }
}

// UTF-8 length of the code point that starts at index i, and how many UTF-16
// units it takes. A lone surrogate counts three bytes, as many as U+FFFD
// takes and never fewer than an encoder writes for it.
qsizetype Utf8LengthAt(QStringView text, qsizetype i, qsizetype& units)
{
    const QChar c = text[i];
    units = 1;
    if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
        units = 2;
        return 4;
    }
    const char16_t u = c.unicode();
    if (u < 0x80)
        return 1;
    if (u < 0x800)
        return 2;
    return 3;
}

// The length of the code point at index i in the unit, and its UTF-16 units.
qsizetype NameLengthAt(QStringView text, qsizetype i, qsizetype& units, NameUnit unit)
{
    if (unit == NameUnit::Utf8Bytes)
        return Utf8LengthAt(text, i, units);
    units = text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate() ? 2 : 1;
    return units;
}

} // namespace

NameUnit FileSystemNameUnit()
{
#ifdef Q_OS_WIN
    // Wine keeps a Windows program's files on the Linux file system, which
    // takes 255 bytes per name: a longer name is cut there, and two long
    // names that differ only at their end become one file. Wine is known by
    // its own export of ntdll.
    static const bool underWine =
        GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr; // a fact of the process
    return underWine ? NameUnit::Utf8Bytes : NameUnit::Utf16;
#else
    return NameUnit::Utf8Bytes;
#endif
}

qsizetype NameLength(QStringView name, NameUnit unit)
{
    qsizetype length = 0;
    for (qsizetype i = 0; i < name.size();) {
        qsizetype units = 0;
        length += NameLengthAt(name, i, units, unit);
        i += units;
    }
    return length;
}

bool IsWindowsDeviceName(QStringView name)
{
    // Windows takes the part before the first dot, with blanks at its end
    // dropped, as the device: "con.jpg" and "NUL .txt" are devices too.
    const qsizetype end = name.indexOf(u'.');
    QStringView base = end < 0 ? name : name.first(end);
    while (!base.isEmpty() && base.back() == u' ')
        base.chop(1);
    static constexpr QStringView kDevices[] = {u"CON", u"PRN", u"AUX", u"NUL", u"CONIN$", u"CONOUT$"};
    for (const QStringView device : kDevices) {
        if (base.compare(device, Qt::CaseInsensitive) == 0)
            return true;
    }
    if (base.size() != 4)
        return false;
    const QStringView prefix = base.first(3);
    if (prefix.compare(u"COM", Qt::CaseInsensitive) != 0 && prefix.compare(u"LPT", Qt::CaseInsensitive) != 0)
        return false;
    // COM0..COM9, LPT0..LPT9 and the superscript digits Windows also takes.
    const char16_t digit = base[3].unicode();
    return (digit >= u'0' && digit <= u'9') || digit == 0x00B9 || digit == 0x00B2 || digit == 0x00B3;
}

void AvoidWindowsDeviceName(QString& name)
{
    if (!IsWindowsDeviceName(name))
        return;
    const qsizetype dot = name.indexOf(u'.');
    name.insert(dot < 0 ? name.size() : dot, u'_');
}

QStringView FittingPrefix(QStringView text, qsizetype maxLength, NameUnit unit)
{
    qsizetype taken = 0;
    qsizetype i = 0;
    while (i < text.size()) {
        qsizetype units = 0;
        const qsizetype length = NameLengthAt(text, i, units, unit);
        if (taken + length > maxLength)
            break;
        taken += length;
        i += units;
    }
    return text.first(i);
}

void MakeSafeFileName(QString& name, std::uint32_t index, bool fallback)
{
    DecodeHtmlEntities(name);

    while (name.contains(u"  "))
        name.replace(u"  "_s, u" "_s);
    name = name.trimmed();

    // Checked before the removal below: a name that only becomes empty there
    // stays empty and takes the fallback.
    if (IsOnlyDots(name))
        name.fill(QChar(0x3002), name.size());

    QString cleaned;
    cleaned.reserve(name.size());
    for (const QChar c : std::as_const(name)) {
        if (c == u'\t')
            cleaned.append(u'_');
        else if (!IsRemovedCharacter(c))
            cleaned.append(c);
    }

    // Dot runs and blanks go from both ends until neither is left: a blank
    // between dots ("? .. ?" becomes " .. ") must not shield them, or the
    // name could end up "." or "..", a way out of the folder it names.
    QStringView kept(cleaned);
    for (qsizetype before = -1; before != kept.size();) {
        before = kept.size();
        while (!kept.isEmpty() && kept.back() == u'.')
            kept.chop(1);
        while (!kept.isEmpty() && kept.front() == u'.')
            kept = kept.sliced(1);
        kept = kept.trimmed();
    }
    name = kept.toString();
    // Opening "CON.jpg" on Windows opens the console, not a file. Mended on
    // every platform: a folder saved on Linux goes to a Windows machine on a
    // USB drive, and its names must be names there too.
    AvoidWindowsDeviceName(name);

    if (fallback && (name.isEmpty() || name.size() >= kMaxNameUnits)) {
        if (index != kNoNameIndex)
            name = u"pic"_s + QString::number(index);
        else
            name = FormatTimeStamp(QDateTime::currentDateTime());
    }
}

QString FormatTimeStamp(const QDateTime& time)
{
    if (!time.isValid())
        return {};
    const QDateTime local = time.toLocalTime();
    // Four digits of year, or the stamp would not be 14 digits.
    const int year = local.date().year();
    if (year < 1 || year > 9999)
        return {};
    return local.toString(u"yyyyMMddHHmmss"_s);
}

QString FitFileName(const QString& name, qsizetype maxLength, NameUnit unit)
{
    if (maxLength <= 0)
        return {};
    if (NameLength(name, unit) <= maxLength)
        return name;

    QStringView stem(name);
    QStringView extension;
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot > 0) {
        const QStringView candidate = QStringView(name).sliced(dot);
        const qsizetype extensionLength = NameLength(candidate, unit);
        if (extensionLength <= kMaxKeptExtensionLength && extensionLength < maxLength) {
            stem = QStringView(name).first(dot);
            extension = candidate;
        }
    }
    QStringView kept = FittingPrefix(stem, maxLength - NameLength(extension, unit), unit);
    // A cut must not leave a blank or a dot at the end: Windows drops them
    // and the name would become another one there.
    while (extension.isEmpty() && !kept.isEmpty() && (kept.back() == u' ' || kept.back() == u'.'))
        kept.chop(1);
    // A name must not shrink to its bare extension (a hidden name on Linux).
    if (kept.isEmpty() && !extension.isEmpty())
        return FittingPrefix(name, maxLength, unit).toString();
    return kept.toString() + extension.toString();
}

} // namespace corvina
