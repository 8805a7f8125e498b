#pragma once

// A picture's fingerprint: its size and a 128-bit XXH3 hash of its bytes.
// A download computes it while the body is written (ContentHasher fed by
// the part file, no second read); a folder scan reads the file once. XXH3
// is fast enough not to show beside the disk, and 128 bits make an
// accidental match between different pictures practically impossible; still
// nothing is skipped or linked on a matching print alone: SameBytes confirms.

#include <QByteArray>
#include <QString>

#include <memory>

namespace corvina {

struct ContentPrint {
    qint64 size = -1; // bytes; -1 when there is no print
    QByteArray hash;  // 16 bytes, XXH3-128 in its canonical (big-endian) form

    bool isValid() const { return size >= 0 && hash.size() == 16; }
    // The hash as 32 lower-case hex digits (how the ledger keeps it); empty
    // without a print.
    QString hashText() const;
    // The print of a size and a hash text; invalid when the text is not 32
    // hex digits or the size is negative.
    static ContentPrint fromText(qint64 size, const QString& hashText);
    // One key for the size and the hash together (for hash tables).
    QByteArray key() const;

    friend bool operator==(const ContentPrint& a, const ContentPrint& b)
    {
        return a.size == b.size && a.hash == b.hash;
    }
};

// Hashes bytes fed in pieces. Belongs to one thread.
class ContentHasher final {
public:
    ContentHasher();
    ~ContentHasher();
    ContentHasher(const ContentHasher&) = delete;
    ContentHasher& operator=(const ContentHasher&) = delete;

    void add(const char* data, qint64 size);
    // The print of everything added since construction or the last reset.
    ContentPrint print() const;
    void reset();

private:
    struct State;
    std::unique_ptr<State> m_state;
    qint64 m_size = 0;
};

// The print of the file at path, read once in large blocks; invalid when
// it cannot be read whole.
ContentPrint PrintOfFile(const QString& path);

// Whether the two files hold the same bytes (compared block by block; a
// file that cannot be read differs from everything).
bool SameBytes(const QString& a, const QString& b);

} // namespace corvina
