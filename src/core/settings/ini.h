#pragma once

// A small read-only INI reader. The file may be UTF-16LE with a byte-order
// mark, UTF-8 (with a mark, or valid UTF-8 without one) or else GBK. Section
// and key names compare without regard to case; blanks around names and
// values are trimmed; lines starting with ';' are comments. The file is
// read once, at construction.

#include <QHash>
#include <QString>

#include <cstdint>

namespace corvina {

class CIni {
public:
    explicit CIni(const QString& path);
    virtual ~CIni() = default;

    bool exists() const { return m_exists; }
    // The value, or the default when the section or key is missing.
    QString GetString(const QString& section, const QString& key, const QString& def = {}) const;
    // The first 64 units of the value read as unsigned decimal; the default
    // for an empty or missing value; 0 for a value that is not a number.
    std::uint32_t GetInt(const QString& section, const QString& key, std::uint32_t def) const;

private:
    bool m_exists = false;
    QHash<QString, QHash<QString, QString>> m_values; // lower-cased section -> lower-cased key -> value
};

} // namespace corvina
