// The cookie import: every line is either refused or kept exactly in the
// form the importer gave it, and that line survives a save and a reload
// unchanged.

#include "fuzzsupport.h"
#include "net/cookiejar.h"

#include <QDateTime>
#include <QFile>

// Each line of the input gets its own round: normalise, import from a one-line file, save, then
// import the saved file into an emptied jar.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace corvina;
    fuzz::Quiet();
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    CookieJar jar;
    const QString saved = fuzz::ScratchFolder() + QStringLiteral("saved.txt");
    const qint64 now = QDateTime::currentSecsSinceEpoch();

    int lines = 0;
    for (const QByteArray& line : input.split('\n')) {
        // A ninth line ends the loop, which bounds the file work one input can cause.
        if (++lines > 8)
            break;
        const QByteArray kept = NormalisedCookieLine(line, now);
        // A kept line must be a fixed point, because the reload below passes it through the
        // importer again.
        if (!kept.isEmpty())
            FUZZ_CHECK(NormalisedCookieLine(kept, now) == kept);

        jar.clear();
        const QString one = fuzz::WriteScratchFile(QStringLiteral("one.txt"), line + '\n');
        const int added = jar.importNetscapeFile(one);
        const QList<QByteArray> held = jar.lines();
        if (kept.isEmpty()) {
            FUZZ_CHECK(added == 0);
            FUZZ_CHECK(held.isEmpty());
            continue;
        }
        FUZZ_CHECK(added == 1);
        FUZZ_CHECK(held == QList<QByteArray>{kept});

        // ScratchFolder() lasts across inputs, so an earlier saved.txt goes first and cannot stand
        // in for this round's save.
        QFile::remove(saved);
        FUZZ_CHECK(jar.open(saved));
        FUZZ_CHECK(jar.save());
        // With the jar emptied, the line checked next can only have come from the file.
        jar.clear();
        FUZZ_CHECK(jar.importNetscapeFile(saved) == 1);
        FUZZ_CHECK(jar.lines() == QList<QByteArray>{kept});
    }
    return 0;
}
