/*
 * Reads the write-ahead log's own header and frame headers to find which frames end a commit, then
 * counts those SQLite did not reach. ScanWal has to run before SQLite opens the file and
 * UnreadCommits after it; the salts kept in WalScan show whether both saw the same log. Page
 * contents and checksums are not examined.
 */
#include "ledger/walcheck.h"

#include <QFile>
#include <QtEndian>

#include <algorithm>

namespace corvina {

namespace {

constexpr qint64 kHeaderBytes = 32;
constexpr qint64 kFrameHeaderBytes = 24;
constexpr std::uint32_t kMagicLittle = 0x377f0682;
constexpr std::uint32_t kMagicBig = 0x377f0683;
constexpr std::uint32_t kVersion = 3007000;

// index counts 4-byte words, so 4 means bytes 16 to 19. The words are big-endian under either
// magic number.
std::uint32_t Word(const char* bytes, int index)
{
    return qFromBigEndian<std::uint32_t>(bytes + 4 * index);
}

// The header of the log file, or false when it is shorter than one.
bool ReadHeader(QFile& file, char (&header)[kHeaderBytes])
{
    return file.read(header, kHeaderBytes) == kHeaderBytes;
}

} // namespace

WalScan ScanWal(const QString& walPath)
{
    WalScan scan;
    QFile file(walPath);
    if (!file.open(QIODevice::ReadOnly) || file.size() == 0)
        return scan;
    scan.present = true;
    char header[kHeaderBytes];
    if (!ReadHeader(file, header))
        return scan;
    const std::uint32_t magic = Word(header, 0);
    std::uint32_t pageSize = Word(header, 2);
    if (pageSize == 1)
        pageSize = 65536;
    // A power of two shares no bit with the number below it: 4096 & 4095 is 0, while 1000 & 999 is
    // 992. The check also keeps a damaged size out of the frame arithmetic below.
    if ((magic != kMagicLittle && magic != kMagicBig) || Word(header, 1) != kVersion || pageSize < 512 ||
        pageSize > 65536 || (pageSize & (pageSize - 1)) != 0)
        return scan;
    scan.headerSound = true;
    scan.salt1 = Word(header, 4);
    scan.salt2 = Word(header, 5);

    const qint64 frameBytes = kFrameHeaderBytes + pageSize;
    // The division drops a frame cut short at the end. With 4096-byte pages a frame takes 4120
    // bytes, so a file of 12392 bytes holds (12392 - 32) / 4120 = 3.
    const qint64 frames = (file.size() - kHeaderBytes) / frameBytes;
    for (qint64 n = 0; n < frames; ++n) {
        char frame[kFrameHeaderBytes];
        if (!file.seek(kHeaderBytes + n * frameBytes) || file.read(frame, kFrameHeaderBytes) != kFrameHeaderBytes)
            break;
        // A frame of an earlier generation of the log (left over after the
        // log was started over) carries other salts; it is no loss.
        if (Word(frame, 2) != scan.salt1 || Word(frame, 3) != scan.salt2)
            continue;
        // This word is nonzero only in a frame that ends a commit.
        if (Word(frame, 1) != 0)
            scan.commits.push_back(n + 1);
    }
    return scan;
}

int UnreadCommits(const WalScan& scan, std::int64_t framesRead, const QString& walPath)
{
    if (!scan.present || framesRead < 0)
        return 0;
    if (!scan.headerSound)
        return -1;
    QFile file(walPath);
    char header[kHeaderBytes];
    if (!file.open(QIODevice::ReadOnly) || !ReadHeader(file, header) || Word(header, 4) != scan.salt1 ||
        Word(header, 5) != scan.salt2)
        return 0; // started over meanwhile
    // With commits ending at frames 3, 7 and 9 and 7 frames read, only 9 lies beyond, giving 1.
    return static_cast<int>(std::count_if(scan.commits.begin(), scan.commits.end(),
                                          [framesRead](std::int64_t frame) { return frame > framesRead; }));
}

} // namespace corvina
