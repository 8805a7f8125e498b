// Cover thumbnails: which cover files are decoded and at what size, the
// decoding threads and their batches, the bounded cache of decoded
// thumbnails, and how the grid takes a batch.

#include "gui/albumgrid/albumgriddelegate.h"
#include "gui/albumgrid/albumgridmodel.h"
#include "gui/albumgrid/coverdecoder.h"
#include "gui/albumgrid/thumbnailcodec.h"
#include "gui/albumgrid/thumbnailstore.h"

#include <QBuffer>
#include <QFile>
#include <QImageWriter>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <mutex>
#include <set>

using namespace corvina;
using namespace corvina::gui;

namespace {

// One flat colour, so that a test can recognise the cover after decoding and scaling.
QByteArray Encoded(const QSize& size, const char* format)
{
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(QColor(40, 120, 200));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, format).write(picture);
    return bytes;
}

// A GIF of one pixel of the covers' colour (Qt writes no GIF).
QByteArray OnePixelGif()
{
    // The length is given because the data holds zero bytes: a QByteArray made from the bare
    // literal would end at the first one. The parts are 13 + 6 + 10 + 6 = 35 bytes.
    return QByteArray("GIF89a\x01\x00\x01\x00\x80\x00\x00"       // 1 x 1, a palette of two
                      "\x28\x78\xC8\x00\x00\x00"                 // (40, 120, 200), black
                      "\x2C\x00\x00\x00\x00\x01\x00\x01\x00\x00" // the image
                      "\x02\x02\x44\x01\x00\x3B",                // its one pixel: colour 0; the end
                      35);
}

// A JPEG of random pixels at the best quality: many bytes for its size.
QByteArray Noisy(const QSize& size)
{
    QImage picture(size, QImage::Format_RGB32);
    // A fixed seed gives the same pixels, and so the same file, on every run.
    quint32 seed = 12345;
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            // The multiplication wraps at 32 bits, as unsigned arithmetic is defined to do. The
            // low bits of such a generator repeat quickly, so the shift below drops eight of them
            // and keeps 24 for the colour.
            seed = seed * 1664525u + 1013904223u;
            picture.setPixel(x, y, 0xFF000000u | (seed >> 8));
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(100);
    writer.write(picture);
    return bytes;
}

// A small, valid JPEG whose frame header claims width x height.
QByteArray JpegClaiming(int width, int height)
{
    QByteArray bytes = Encoded(QSize(16, 16), "jpeg");
    // FF C0 starts the frame header of a baseline JPEG; the sizes stand at fixed offsets from it.
    const qsizetype sof = bytes.indexOf(QByteArray("\xFF\xC0", 2));
    if (sof < 0)
        return {};
    // FF C0, length (2), precision (1), height (2), width (2)
    bytes[sof + 5] = char(height >> 8);
    // The sizes are stored high byte first: 5700 is 0x1644, so 16 and then 44. Only the header
    // changes; the data after it still describes 16 x 16 pixels.
    bytes[sof + 6] = char(height & 0xFF);
    bytes[sof + 7] = char(width >> 8);
    bytes[sof + 8] = char(width & 0xFF);
    return bytes;
}

QString Write(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
    // The QFile closes on return, so the bytes are on disk before a caller opens the path.
    return path;
}

QList<AlbumRow> Albums(int n)
{
    QList<AlbumRow> rows;
    // Indexes start at 0 and titles at 1; thumbnails are matched to albums by the index.
    for (int i = 0; i < n; ++i)
        rows.append(AlbumRow{quint32(i), QStringLiteral("相册%1").arg(i + 1), {}, {}, {}});
    return rows;
}

} // namespace

class ThumbnailsTest final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A small JPEG, PNG or GIF is kept in its own bytes; anything else is decoded at the
    // cell's size and re-encoded. Either way it shows at 113 x 120.
    void coverFilesDecodedAtCellSize_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("decoded");
        QTest::addColumn<bool>("kept");
        QTest::newRow("large JPEG") << Encoded(QSize(1600, 1200), "jpeg") << true << false;
        QTest::newRow("small JPEG, kept, stretched up") << Encoded(QSize(32, 24), "jpeg") << true << true;
        // 226 x 240 is exactly two cells each way and must still be kept.
        QTest::newRow("JPEG twice the cell, kept") << Encoded(QSize(226, 240), "jpeg") << true << true;
        // At 24,100 pixels this has fewer than the 54,240 of the row above, yet it is not kept:
        // the limit is on the sides, not the area.
        QTest::newRow("JPEG a little wider than kept ones") << Encoded(QSize(241, 100), "jpeg") << true << false;
        // The sides are small enough, so only the number of bytes rules it out.
        QTest::newRow("small JPEG of too many bytes") << Noisy(QSize(200, 200)) << true << false;
        QTest::newRow("PNG under a .jpg name") << Encoded(QSize(300, 200), "png") << true << false;
        QTest::newRow("small PNG, kept") << Encoded(QSize(32, 24), "png") << true << true;
        QTest::newRow("small GIF, kept") << OnePixelGif() << true << true;
        // Small in every way, but BMP is not one of the formats kept as they are.
        QTest::newRow("small BMP") << Encoded(QSize(16, 16), "bmp") << true << false;
        // The file is tiny; what counts is the claimed size. At four bytes a pixel, 5700 x 5700
        // would need about 130 million bytes.
        QTest::newRow("header claims 5700 x 5700") << JpegClaiming(5700, 5700) << false << false;
        QTest::newRow("header claims 20000 x 15000") << JpegClaiming(20000, 15000) << false << false;
        // The first bytes look like a JPEG, so a check of the signature alone would keep a file
        // that cannot be shown.
        QTest::newRow("JPEG start, then no picture") << QByteArray("\xFF\xD8\xFF<html>404</html>") << false << false;
        QTest::newRow("no picture") << QByteArray("<html>404</html>") << false << false;
        QTest::newRow("empty") << QByteArray() << false << false;
    }
    void coverFilesDecodedAtCellSize()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, decoded);
        QFETCH(bool, kept);
        QTemporaryDir dir;
        // Each row is written under the same .jpg name, so the format has to come from the
        // content.
        const QByteArray compact = MakeCompactThumbnail(Write(dir, QStringLiteral("0.jpg"), bytes));
        QCOMPARE(!compact.isEmpty(), decoded);
        if (!decoded)
            return;
        // Kept means the very same bytes; a re-encoded cover differs from its source.
        QCOMPARE(compact == bytes, kept);
        QVERIFY(compact.size() <= kKeptCoverBytes); // compact, not 113 x 120 x 4 bytes
        const QImage thumbnail = ExpandThumbnail(compact);
        QCOMPARE(thumbnail.size(), QSize(113, 120));
        // The middle of 113 x 120. The tolerance allows for lossy encoding.
        const QColor middle = thumbnail.pixelColor(56, 60);
        if (!QByteArray(QTest::currentDataTag()).contains("too many bytes")) // random pixels have no one colour
            QVERIFY2(qAbs(middle.blue() - 200) < 16 && qAbs(middle.red() - 40) < 16, "the cover's colour survives");
    }

    void oversizedOrMissingFilesAreNotRead()
    {
        QTemporaryDir dir;
        const QString big = Write(dir, QStringLiteral("1.jpg"), Encoded(QSize(64, 64), "jpeg"));
        QFile file(big);
        // The padding follows the end of the picture, so a decoder could still read it; only the
        // size limit refuses it.
        QVERIFY(file.resize(kMaxCoverFileBytes + 1)); // a valid picture, padded past the limit
        QVERIFY(MakeCompactThumbnail(big).isEmpty());
        QVERIFY(MakeCompactThumbnail(dir.filePath(QStringLiteral("none.jpg"))).isEmpty());
        // The bytes handed over stand for the file, under the same limit.
        const QByteArray small = Encoded(QSize(32, 24), "jpeg");
        // No such file exists, so the result can only come from the bytes. At 32 x 24 they are
        // small enough to be returned unchanged.
        QCOMPARE(MakeCompactThumbnail(dir.filePath(QStringLiteral("none.jpg")), small), small);
        QByteArray padded = small;
        // What the added bytes contain does not matter, since the length alone decides.
        padded.resize(kMaxCoverFileBytes + 1);
        QVERIFY(MakeCompactThumbnail(dir.filePath(QStringLiteral("none.jpg")), padded).isEmpty());
    }

    // Every decodable cover arrives once, in far fewer batches than covers;
    // the others never arrive.
    void decoderHandsOverInBatches()
    {
        QTemporaryDir dir;
        const QString good = Write(dir, QStringLiteral("good.jpg"), Encoded(QSize(200, 200), "jpeg"));
        const QString bad = Write(dir, QStringLiteral("bad.jpg"), JpegClaiming(5700, 5700));
        // The sink runs on the decoder's threads, so this guards the three variables below
        // wherever sink and test share them.
        std::mutex mutex;
        // A multiset keeps repeats, so a cover delivered twice shows up in the count; a set would
        // hide it.
        std::multiset<quint32> delivered;
        int batches = 0;
        int empty = 0;
        {
            // The variables the sink uses are declared outside this block and therefore outlive
            // the decoder.
            CoverDecoder decoder(
                [&](QList<CompactCover> batch) {
                    std::lock_guard lock(mutex);
                    ++batches;
                    for (const CompactCover& c : batch) {
                        empty += c.thumbnail.isEmpty() ? 1 : 0;
                        delivered.insert(c.albumIndex);
                    }
                },
                2);
            constexpr int kCovers = 400;
            // Covers 3, 13, 23 and so on are the bad ones: 40 of 400, which leaves 360 to arrive.
            for (int i = 0; i < kCovers; ++i)
                decoder.add(quint32(i), i % 10 == 3 ? bad : good);
            QTRY_COMPARE_WITH_TIMEOUT(
                [&] {
                    // The lock is held for one look only. Keeping it while waiting would block the
                    // sink, and the count could not grow.
                    std::lock_guard lock(mutex);
                    return delivered.size();
                }(),
                std::size_t(kCovers - kCovers / 10), 60000);
            // Declared after the decoder, so it is released before the decoder's destructor runs;
            // a thread waiting in the sink for this mutex can then finish.
            std::lock_guard lock(mutex);
            QCOMPARE(empty, 0);
            // At most 50 batches for 360 covers, an average of more than seven in each.
            QVERIFY2(batches <= kCovers / 8, qPrintable(QString::number(batches)));
            for (int i = 0; i < kCovers; ++i)
                QCOMPARE(delivered.count(quint32(i)), std::size_t(i % 10 == 3 ? 0 : 1));
        }
    }

    // clear() and the destructor drop what is waiting; nothing reaches the
    // sink once the decoder is gone.
    void clearAndDestroyDropWaitingCovers()
    {
        QTemporaryDir dir;
        // Large enough to take some time to decode, so that most covers are still waiting when
        // clear() is called.
        const QString good = Write(dir, QStringLiteral("good.jpg"), Encoded(QSize(800, 600), "jpeg"));
        // Atomic because the sink reads it on another thread.
        std::atomic<bool> gone{false};
        std::atomic<int> lateCalls{0};
        std::mutex mutex;
        std::set<quint32> delivered;
        {
            CoverDecoder decoder(
                [&](QList<CompactCover> batch) {
                    if (gone.load())
                        lateCalls.fetch_add(1);
                    std::lock_guard lock(mutex);
                    for (const CompactCover& c : batch)
                        delivered.insert(c.albumIndex);
                },
                1);
            for (quint32 i = 0; i < 2000; ++i)
                decoder.add(i, good);
            // Drops the waiting covers but must leave the decoder working, which the cover added
            // next proves.
            decoder.clear();
            decoder.add(5000, good);
            QTRY_VERIFY_WITH_TIMEOUT(
                [&] {
                    std::lock_guard lock(mutex);
                    return delivered.count(5000) == 1;
                }(),
                60000);
            {
                std::lock_guard lock(mutex);
                // Besides cover 5000, only covers finished or in work before the clear can be
                // here, so a small count shows that the rest of the 2000 were dropped.
                QVERIFY2(delivered.size() < 50, "the covers waiting at the clear are not decoded");
            }
            // These are still waiting when the block ends, so the destructor has a full queue to
            // drop. The new numbers keep them apart from the first 2000.
            for (quint32 i = 0; i < 2000; ++i)
                decoder.add(10000 + i, good);
        }
        // Set once the destructor has returned, so a sink call that sees it true came too late.
        gone.store(true);
        QCOMPARE(lateCalls.load(), 0);
        std::lock_guard lock(mutex);
        // 4001 covers were added in all; had the destructor worked through its queue, at least
        // 2000 would be here.
        QVERIFY(delivered.size() < 1000);
    }

    void storeKeepsCompactFormAndBoundsTheCache()
    {
        QImage blank(113, 120, QImage::Format_RGB32);
        blank.fill(Qt::white);
        const QByteArray compact = CompactThumbnail(blank);
        QVERIFY(!compact.isEmpty());
        constexpr int kCached = 10;
        // The limit is in bytes of decoded pixels: ten thumbnails of 113 x 120 x 4 make 542,400.
        ThumbnailStore store(kCached * 113 * 120 * 4);
        for (quint32 i = 0; i < 200; ++i)
            store.insert(i, compact);
        store.insert(500, {}); // nothing to keep
        QCOMPARE(store.size(), 200);
        QVERIFY(!store.contains(500));
        // The compact forms are outside the cache limit, and all 200 stay.
        QCOMPARE(store.compactBytes(), 200 * compact.size());
        // Asks for twenty times what the cache holds. A thumbnail that has been pushed out must be
        // expanded again from its compact form and not come back null.
        for (quint32 i = 0; i < 200; ++i)
            QCOMPARE(store.pixmap(i).size(), QSize(113, 120));
        QVERIFY(store.cachedBytes() <= kCached * 113 * 120 * 4);
        // Shows that thumbnails are cached at all; an empty cache would pass the check above.
        QVERIFY(store.cachedBytes() > 0);
        QVERIFY(store.pixmap(500).isNull());
        store.clear();
        // Album 3 had a pixmap before, so clear() must empty the compact forms as well as the
        // cache.
        QVERIFY(store.pixmap(3).isNull());
        QCOMPARE(store.compactBytes(), 0);
        QCOMPARE(store.cachedBytes(), 0);
    }

    // A preview cell with its thumbnail is composed once and copied after
    // that (the second round): what it shows still follows its place, the
    // selection and its own thumbnail.
    void previewCellsComposedOnceFollowWhatTheyShow()
    {
        AlbumGridModel model;
        model.reset(AlbumGridMode::Preview);
        model.appendRows(Albums(2));
        const QColor blue(40, 120, 200);
        const QColor red(200, 40, 40);
        QImage picture(113, 120, QImage::Format_RGB32);
        picture.fill(blue);
        const QByteArray blueCover = CompactThumbnail(picture);
        picture.fill(red);
        // Albums 0 and 1 fill the first two columns of row 0, in clearly different colours.
        model.addThumbnails({{0, blueCover}, {1, CompactThumbnail(picture)}});
        AlbumGridDelegate delegate;
        QPalette palette;
        palette.setColor(QPalette::Base, Qt::white);
        palette.setColor(QPalette::Highlight, QColor(0, 200, 0));
        const auto near = [](const QColor& a, const QColor& b) {
            return qAbs(a.red() - b.red()) < 16 && qAbs(a.green() - b.green()) < 16 && qAbs(a.blue() - b.blue()) < 16;
        };
        // Model and delegate are shared by both rounds, and only the place changes. A composed
        // cell that remembered its first position would be drawn wrongly in the second.
        for (const QPoint at : {QPoint(0, 0), QPoint(20, 30)}) {
            const auto draw = [&](int column, bool selected) {
                QImage canvas(200, 200, QImage::Format_RGB32);
                // Black appears in neither the palette colours set above nor the covers, so
                // unpainted pixels can be recognised.
                canvas.fill(Qt::black);
                QStyleOptionViewItem option;
                option.rect = QRect(at, QSize(129, 130));
                option.palette = palette;
                // There is no view here to fill in the option, so the test sets the metrics
                // itself.
                option.fontMetrics = QFontMetrics(option.font);
                option.state = QStyle::State_Enabled;
                if (selected)
                    option.state |= QStyle::State_Selected;
                QPainter painter(&canvas);
                delegate.paint(&painter, option, model.index(0, column));
                return canvas;
            };
            const QImage plain = draw(0, false);
            const QImage selected = draw(0, true);
            const QImage other = draw(1, false);
            // (2, 2) lies in the margin around the thumbnail, where the cell's background shows.
            QCOMPARE(plain.pixelColor(at + QPoint(2, 2)), QColor(Qt::white));
            QCOMPARE(selected.pixelColor(at + QPoint(2, 2)), QColor(0, 200, 0));
            // A cell of 129 x 130 ends at (128, 129), so this is the first pixel past its corner.
            QCOMPARE(plain.pixelColor(at + QPoint(129, 130)), QColor(Qt::black)); // nothing outside the cell
            QVERIFY(near(plain.pixelColor(at + QPoint(64, 40)), blue));
            // Selection changes the background but must leave the cover's colour alone.
            QVERIFY(near(selected.pixelColor(at + QPoint(64, 40)), blue));
            // Same size and state as the first cell, so this fails if cells share a composed
            // picture without regard to the thumbnail.
            QVERIFY(near(other.pixelColor(at + QPoint(64, 40)), red));
        }
    }

    // A batch notifies each cell it filled (so that a view repaints only
    // the cells on screen); albums that have no cell yet are kept for later.
    void modelTakesBatchesCellByCell()
    {
        AlbumGridModel model;
        model.reset(AlbumGridMode::Preview);
        model.appendRows(Albums(20)); // rows 0..3
        QImage blank(113, 120, QImage::Format_RGB32);
        blank.fill(Qt::white);
        const QByteArray compact = CompactThumbnail(blank);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        // The grid has six columns: album 8 is row 1, column 2; 13 is row 2, column 1; 9 is row 1,
        // column 3. Album 40 lies beyond the 20 rows added and has no cell.
        model.addThumbnails({{8, compact}, {13, compact}, {9, compact}, {40, compact}});
        QCOMPARE(changed.count(), 3);
        // Equal corners mean that each signal covers a single cell.
        for (int i = 0; i < 3; ++i)
            QCOMPARE(changed.at(i).at(0).toModelIndex(), changed.at(i).at(1).toModelIndex());
        // The signals follow the order of the batch, not the order of the albums.
        QCOMPARE(changed.at(0).at(0).toModelIndex(), model.index(1, 2));
        QCOMPARE(changed.at(1).at(0).toModelIndex(), model.index(2, 1));
        QCOMPARE(changed.at(2).at(0).toModelIndex(), model.index(1, 3));
        QVERIFY(model.hasThumbnail(40));
        QCOMPARE(model.index(2, 1).data(Qt::DecorationRole).value<QPixmap>().size(), QSize(113, 120));
        // Album 0 has a cell but was in no batch, so its decoration is a null pixmap.
        QVERIFY(model.index(0, 0).data(Qt::DecorationRole).value<QPixmap>().isNull());
        model.addThumbnails({{40, compact}});
        QCOMPARE(changed.count(), 3); // no cell to tell about
    }
};

// QTEST_MAIN creates the application object, which QPixmap needs before it can be used.
QTEST_MAIN(ThumbnailsTest)
#include "thumbnails_test.moc"
