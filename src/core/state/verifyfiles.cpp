#include "state/verifyfiles.h"

#include "net/contentprint.h"
#include "state/albumledger.h"

#include <QFileInfo>

#include <chrono>
#include <vector>

namespace corvina {

namespace {

struct ToRead {
    AlbumKey key;
    PictureRecord record;
    QString path;    // the file read
    QString ownPath; // the picture's own file (for the copies that follow it), empty for a copy
};

// The file that holds a saved picture's bytes with its recorded size: its
// own, else a copy's original; empty when neither is there so.
QString FileWithBytes(const PictureRecord& record, const QString& ownPath)
{
    for (const QString& path : {ownPath, record.copyOf}) {
        if (path.isEmpty())
            continue;
        const QFileInfo file(path);
        if (!file.isSymLink() && file.isFile() && file.size() == record.size)
            return path;
    }
    return {};
}

// The progress line is told at most this often.
constexpr auto kProgressEvery = std::chrono::milliseconds(200);

} // namespace

VerifyReport VerifySavedFiles(const Ledger& ledger, Ledger& writer, const AlbumList& albums, const AlbumOwner& owner,
                              const QString& rootOverride, UserInterface& ui, const std::function<bool()>& stop)
{
    std::vector<ToRead> todo;
    for (int i = 0, n = albums.size(); i < n; ++i) {
        const std::optional<AlbumRecord> album = albums.at(i);
        if (!album)
            continue;
        const AlbumKey key = LedgerKeyOf(owner, *album);
        for (const PictureRecord& record : ledger.pictures(key)) {
            if (record.state != PictureState::Saved || record.hash.isEmpty())
                continue; // nothing to compare with
            const QString ownPath = (rootOverride.isEmpty() ? record.root : rootOverride) + record.file;
            const QString path = FileWithBytes(record, ownPath);
            if (path.isEmpty())
                continue; // gone or of another size: the status tells it without a read
            todo.push_back({key, record, path, path == ownPath ? ownPath : QString()});
        }
    }

    VerifyReport report;
    const int total = static_cast<int>(todo.size());
    auto lastShown = std::chrono::steady_clock::now() - kProgressEvery;
    const auto show = [&](int done) {
        ui.statusChanged(
            StatusLine::Progress,
            QStringLiteral("已核对%1/%2张（%3 MB）").arg(done).arg(total).arg(report.bytes / (1024 * 1024)));
    };
    for (int i = 0; i < total; ++i) {
        if (stop && stop())
            break;
        if (const auto now = std::chrono::steady_clock::now(); now - lastShown >= kProgressEvery) {
            show(i);
            lastShown = now;
        }
        const ToRead& item = todo[static_cast<std::size_t>(i)];
        const ContentPrint print = PrintOfFile(item.path);
        if (!print.isValid()) {
            ++report.unreadable;
            continue;
        }
        ++report.read;
        report.bytes += print.size;
        const bool changed = print.size != item.record.size || print.hashText() != item.record.hash;
        if (changed)
            ++report.changed;
        if (changed != item.record.changed)
            writer.recordVerified(item.key, item.record.address, changed, item.ownPath);
    }
    show(report.read + report.unreadable);
    writer.flush();
    return report;
}

} // namespace corvina
