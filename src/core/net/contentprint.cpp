/*
 * Reduces bytes to a size and a 128-bit hash, and compares two files byte for byte. ContentHasher
 * takes pieces in order and advances its running hash and byte count together; PrintOfFile feeds
 * it a file block by block. hashText and fromText carry a print to text and back. Bad text and
 * unreadable files both give an invalid print.
 */
#include "net/contentprint.h"

#include <QFile>

// Header-only: the hash is inlined here, no library is linked.
#define XXH_INLINE_ALL
#include <xxhash.h>

#include <cstring>

namespace corvina {

namespace {

constexpr qint64 kReadBlock = 256 * 1024;

} // namespace

QString ContentPrint::hashText() const
{
    return isValid() ? QString::fromLatin1(hash.toHex()) : QString();
}

ContentPrint ContentPrint::fromText(qint64 size, const QString& hashText)
{
    ContentPrint print;
    if (size < 0 || hashText.size() != 32)
        return print;
    // fromHex skips characters that are not hex digits, so without this check a bad text would
    // give a shorter hash. Upper case passes too.
    for (const QChar c : hashText) {
        const char16_t u = c.unicode();
        if (!((u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F')))
            return print;
    }
    print.size = size;
    print.hash = QByteArray::fromHex(hashText.toLatin1());
    return print;
}

QByteArray ContentPrint::key() const
{
    // The size goes first as its 8 raw bytes in the machine's own order, so the key suits tables
    // in memory, not files.
    QByteArray k(reinterpret_cast<const char*>(&size), sizeof size);
    return k + hash;
}

struct ContentHasher::State {
    XXH3_state_t* xxh = XXH3_createState();
    ~State() { XXH3_freeState(xxh); }
};

ContentHasher::ContentHasher() : m_state(std::make_unique<State>())
{
    reset();
}

ContentHasher::~ContentHasher() = default;

void ContentHasher::reset()
{
    XXH3_128bits_reset(m_state->xxh);
    m_size = 0;
}

void ContentHasher::add(const char* data, qint64 size)
{
    if (size <= 0)
        return;
    XXH3_128bits_update(m_state->xxh, data, static_cast<size_t>(size));
    m_size += size;
}

ContentPrint ContentHasher::print() const
{
    XXH128_canonical_t canonical;
    // The canonical form is the same on machines of either byte order. Taking the digest leaves
    // the state unchanged, so more bytes can follow.
    XXH128_canonicalFromHash(&canonical, XXH3_128bits_digest(m_state->xxh));
    ContentPrint print;
    print.size = m_size;
    print.hash = QByteArray(reinterpret_cast<const char*>(canonical.digest), sizeof canonical.digest);
    return print;
}

ContentPrint PrintOfFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return {};
    ContentHasher hasher;
    QByteArray block(kReadBlock, Qt::Uninitialized);
    for (;;) {
        const qint64 n = file.read(block.data(), kReadBlock);
        if (n < 0)
            return {};
        if (n == 0)
            break;
        hasher.add(block.constData(), n);
    }
    return hasher.print();
}

bool SameBytes(const QString& a, const QString& b)
{
    QFile first(a);
    QFile second(b);
    if (!first.open(QIODevice::ReadOnly | QIODevice::Unbuffered) ||
        !second.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return false;
    if (first.size() != second.size())
        return false;
    QByteArray x(kReadBlock, Qt::Uninitialized);
    QByteArray y(kReadBlock, Qt::Uninitialized);
    for (;;) {
        const qint64 n = first.read(x.data(), kReadBlock);
        if (n < 0)
            return false;
        // A plain file gives a full block unless it ends; read the other to the same length.
        qint64 m = 0;
        while (m < n) {
            const qint64 got = second.read(y.data() + m, n - m);
            if (got <= 0)
                return false;
            m += got;
        }
        // The first file has ended; the second must end too, as it may have grown since the sizes
        // were compared. Files of 600 KiB take blocks of 256, 256 and 88 KiB, then come here.
        if (n == 0)
            return second.read(y.data(), 1) == 0;
        if (std::memcmp(x.constData(), y.constData(), static_cast<size_t>(n)) != 0)
            return false;
    }
}

} // namespace corvina
