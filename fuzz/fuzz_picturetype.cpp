// Picture-type detection from the first bytes: any content gets a name the
// detection stands by, in the same folder, with the content untouched.

#include "download/picturefixes.h"
#include "fuzzsupport.h"
#include "text/pathguard.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace corvina;
    fuzz::Quiet();
    const QString folder = fuzz::ScratchFolder() + QStringLiteral("pictures/");
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QString path = folder + QStringLiteral("picture.dat");
    {
        QFile file(path);
        FUZZ_CHECK(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
    }
    FUZZ_CHECK(FixPictureExtension(path));
    FUZZ_CHECK(IsInsideFolder(path, folder));
    FUZZ_CHECK(IsPlainName(QFileInfo(path).fileName()));
    FUZZ_CHECK(fuzz::ReadFile(path) == bytes);
    FUZZ_CHECK(QDir(folder).entryList(QDir::Files | QDir::Hidden).size() == 1);
    // A second pass finds the name right already.
    const QString fixed = path;
    FUZZ_CHECK(FixPictureExtension(path));
    FUZZ_CHECK(path == fixed);
    return 0;
}
