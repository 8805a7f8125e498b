#pragma once

// A small read-only INI reader. The file may be UTF-16LE with a byte-order
// mark, UTF-8 (with a mark, or valid UTF-8 without one) or else GBK. Section
// and key names compare without regard to case; blanks around names and
// values are trimmed, and one pair of matching quotes around a value is
// removed; lines starting with ';' or '#' are comments (a ';' later in a line
// is part of the value). A key repeated in a section, or in a repeated
// section, keeps its first value; a line without '=' is a key with an empty
// value. The file is read once, at construction.

#include <QHash>
#include <QString>

#include <cstdint>

namespace corvina {

class IniFile {
public:
    explicit IniFile(const QString& path);
    virtual ~IniFile() = default;

    // Whether the file could be read (a missing file reads as empty).
    bool exists() const { return m_exists; }
    // The whole value, however long; the default when the section or key is
    // missing or when either name is empty. A key present with an empty
    // value gives an empty text, not the default.
    QString GetString(const QString& section, const QString& key, const QString& def = {}) const;
    // The first 64 units of the value read as an unsigned decimal number the
    // way the C runtime's wcstoul reads it: leading blanks and one sign are
    // skipped, then the leading digits count ("12abc" is 12); no digit gives
    // 0, a value past 4294967295 gives 4294967295, and a '-' sign negates
    // modulo 2^32 ("-1" is 4294967295), so a signed reader gets "-5" back.
    // The default for an empty or missing value.
    std::uint32_t GetInt(const QString& section, const QString& key, std::uint32_t def) const;

private:
    bool m_exists = false;
    QHash<QString, QHash<QString, QString>> m_values; // case-folded section -> case-folded key -> value
};

} // namespace corvina
