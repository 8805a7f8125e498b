/*
 * Parses an INI file once into a hash of hashes and answers lookups from it. The constructor takes
 * the raw bytes, decodeLines picks the encoding and cuts them into lines, and each line then sets
 * the current section or adds a key to it. Names are trimmed and case-folded both when stored and
 * when looked up, so the two sides must change together. GetInt goes through GetString and then
 * parses the text.
 */
#include "settings/ini.h"

#include "text/encoding.h"

#include <QFile>
#include <QList>
#include <QStringDecoder>

#include <cstdio>
#include <cstring>
#include <limits>

namespace corvina {

namespace {

constexpr qsizetype kIntDigitsLooked = 64;

bool startsWithBytes(const QByteArray& bytes, const char* mark, qsizetype length)
{
    return bytes.size() >= length && std::memcmp(bytes.constData(), mark, static_cast<std::size_t>(length)) == 0;
}

QStringList splitLines(const QString& text)
{
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        // The index runs one past the last character so a final line without a line break is still
        // taken. In CR LF the LF finds an empty piece, which is dropped.
        if (i == text.size() || text.at(i) == QLatin1Char('\n') || text.at(i) == QLatin1Char('\r')) {
            if (i > start)
                lines.append(text.mid(start, i - start));
            start = i + 1;
        }
    }
    return lines;
}

// The file's lines as text: UTF-16LE behind its mark, UTF-8 behind its mark
// or when every byte sequence is valid UTF-8, else GBK. GBK goes line by
// line, so a line with bytes GBK cannot convert loses only itself (GBK trail
// bytes never take the values of CR or LF).
QStringList decodeLines(const QByteArray& bytes)
{
    if (startsWithBytes(bytes, "\xFF\xFE", 2)) {
        QStringDecoder decoder(QStringConverter::Utf16LE, QStringConverter::Flag::Stateless);
        return splitLines(decoder(QByteArrayView(bytes).sliced(2)));
    }
    if (startsWithBytes(bytes, "\xEF\xBB\xBF", 3))
        return splitLines(QString::fromUtf8(QByteArrayView(bytes).sliced(3)));

    // Stateless makes a sequence cut off at the end of the data count as an error instead of being
    // held for a next call, so such a file goes on to GBK.
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString asUtf8 = utf8(bytes);
    if (!utf8.hasError())
        return splitLines(asUtf8);

    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= bytes.size(); ++i) {
        if (i == bytes.size() || bytes.at(i) == '\n' || bytes.at(i) == '\r') {
            if (i > start)
                lines.append(CodePageToWide(QByteArrayView(bytes).sliced(start, i - start), kCodePageGbk));
            start = i + 1;
        }
    }
    return lines;
}

// One pair of matching quotes around a value is not part of it.
QString unquoted(const QString& value)
{
    // A lone quote must not count as both ends, hence the length check.
    if (value.size() >= 2) {
        const QChar first = value.front();
        if ((first == QLatin1Char('"') || first == QLatin1Char('\'')) && value.back() == first)
            return value.mid(1, value.size() - 2);
    }
    return value;
}

// wcstoul(text, nullptr, 10) with a 32-bit unsigned long.
std::uint32_t readUnsignedDecimal(QStringView text)
{
    qsizetype i = 0;
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    bool negative = false;
    if (i < text.size() && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-'))) {
        negative = text.at(i) == QLatin1Char('-');
        ++i;
    }
    constexpr std::uint64_t kMax = std::numeric_limits<std::uint32_t>::max();
    std::uint64_t value = 0;
    bool overflow = false;
    for (; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (c < u'0' || c > u'9')
            break;
        value = value * 10 + (c - u'0');
        // Clamping at each digit keeps the next step within 64 bits: at most 4294967295 * 10 + 9.
        if (value > kMax) {
            overflow = true;
            value = kMax;
        }
    }
    // Overflow is decided before the sign: "-99999999999" gives 4294967295, not 1.
    if (overflow)
        return static_cast<std::uint32_t>(kMax);
    const auto result = static_cast<std::uint32_t>(value);
    return negative ? static_cast<std::uint32_t>(0u - result) : result;
}

} // namespace

IniFile::IniFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (file.exists())
            std::fprintf(stderr, "corvina: cannot read %s: %s\n", qUtf8Printable(path),
                         qUtf8Printable(file.errorString()));
        return;
    }
    const QByteArray bytes = file.readAll();
    m_exists = true;

    QHash<QString, QString>* section = nullptr; // keys before the first section belong nowhere
    for (const QString& rawLine : decodeLines(bytes)) {
        const QString line = rawLine.trimmed();
        if (line.isEmpty() || line.front() == QLatin1Char(';') || line.front() == QLatin1Char('#'))
            continue;
        if (line.front() == QLatin1Char('[')) {
            qsizetype close = line.indexOf(QLatin1Char(']'));
            // An unclosed "[name" takes the rest of the line as the name; text after a "]" is
            // ignored.
            if (close < 0)
                close = line.size();
            const QString name = line.mid(1, close - 1).trimmed().toCaseFolded();
            // A repeated header finds the hash already there and adds to it. The pointer stays
            // good because m_values gets no new entry until the next header replaces it.
            section = &m_values[name];
            continue;
        }
        if (!section)
            continue;
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        const QString key = (equals < 0 ? line : line.left(equals)).trimmed().toCaseFolded();
        if (key.isEmpty())
            continue;
        // Trimming comes before unquoting, so blanks just inside a pair of quotes survive as part
        // of the value.
        const QString value = equals < 0 ? QString() : unquoted(line.mid(equals + 1).trimmed());
        if (!section->contains(key))
            section->insert(key, value);
    }
}

QString IniFile::GetString(const QString& section, const QString& key, const QString& def) const
{
    if (section.isEmpty() || key.isEmpty())
        return def;
    const auto sectionIt = m_values.constFind(section.trimmed().toCaseFolded());
    if (sectionIt == m_values.cend())
        return def;
    const auto keyIt = sectionIt->constFind(key.trimmed().toCaseFolded());
    if (keyIt == sectionIt->cend())
        return def;
    return *keyIt;
}

std::uint32_t IniFile::GetInt(const QString& section, const QString& key, std::uint32_t def) const
{
    // Without a default passed on, a missing key and an empty value both come back empty and give
    // def, while "abc" goes on and gives 0.
    const QString text = GetString(section, key).left(kIntDigitsLooked);
    if (text.isEmpty())
        return def;
    return readUnsignedDecimal(text);
}

} // namespace corvina
