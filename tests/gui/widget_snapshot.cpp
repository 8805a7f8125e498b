// Renders the album grid (both modes) and the remembered-entries combo into
// PNG files, to look at them without the main window:
//
//     QT_QPA_PLATFORM=offscreen build/bin/widget_snapshot /tmp/shots

#include "gui/albumgrid/albumgridmodel.h"
#include "gui/albumgrid/albumgridview.h"
#include "gui/appicon.h"
#include "gui/historycombobox.h"

#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

using namespace corvina;
using namespace corvina::gui;

namespace {

// The three lists are read in parallel by one index that runs to titles.size(), so each needs an
// entry for every title, 13 at present.
QList<AlbumRow> sampleAlbums()
{
    const QStringList titles = {"西湖春色",   "Travel 2013", "家人合影",       "毕业典礼 (1)", "我的猫咪",
                                "黄山日出",   "老照片扫描",  "Wedding",        "冬季雪景",     "美食记录",
                                "厦门鼓浪屿", "风筝节",      "Travel 2013 (1)"};
    // Numbers are padded with spaces to four characters, so even a plain text comparison puts "
    // 8" before "  36"; one entry is not a number at all.
    const QStringList counts = {"  36", " 120", "   8", "未知", "  54", " 210", "  17",
                                " 342", "  25", "  61", "  19", "   3", "  44"};
    const QStringList remarks = {"", "", "私密相册", "", "好友可见", "", "加密相册", "", "", "", "", "00000005", ""};
    QList<AlbumRow> rows;
    for (int i = 0; i < titles.size(); ++i)
        rows.append(AlbumRow{quint32(i), titles[i], counts[i], remarks[i], {}});
    return rows;
}

QImage sampleCover(int i)
{
    // A new QImage starts with uninitialised pixels; the gradient fill below covers the whole
    // rectangle, so none of them shows.
    QImage image(113, 120, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient g(0, 0, 0, 120);
    // The modulo keeps the hue within 0 to 359: cover 8 gives 376, hence 16 at the top and 56 at
    // the bottom.
    g.setColorAt(0, QColor::fromHsv((i * 47) % 360, 90, 235));
    g.setColorAt(1, QColor::fromHsv((i * 47 + 40) % 360, 160, 150));
    p.fillRect(image.rect(), g);
    return image;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QDir out(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath());

    QWidget window;
    window.setWindowIcon(applicationIcon());
    // Widgets created without a parent pass to the window through its layout and are deleted with
    // it, before the application object goes.
    auto* layout = new QVBoxLayout(&window);
    auto* combo = new HistoryComboBox;
    combo->appendEntry(QStringLiteral("http://photo.example.com/member01/"));
    combo->setEditText(QStringLiteral("http://photo.example.com/member01/"));
    layout->addWidget(new QLabel(QStringLiteral("相册地址:")));
    layout->addWidget(combo);
    auto* grid = new AlbumGridView;
    layout->addWidget(grid);
    // The rows must be in the model before the selection below can address them by index.
    grid->albumModel()->appendRows(sampleAlbums());
    grid->selectionModel()->select(grid->albumModel()->index(2, 0),
                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
    grid->selectionModel()->select(grid->albumModel()->index(5, 0),
                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
    window.resize(820, 460);
    window.show();
    QApplication::processEvents();
    window.grab().save(out.filePath(QStringLiteral("albumgrid-list.png")));

    grid->horizontalHeader()->setSortIndicator(1, Qt::AscendingOrder);
    QApplication::processEvents();
    window.grab().save(out.filePath(QStringLiteral("albumgrid-list-sorted.png")));

    grid->albumModel()->reset(AlbumGridMode::Preview);
    grid->albumModel()->appendRows(sampleAlbums());
    // Covers are matched by the number given in sampleAlbums(); albums 9 to 12 get none, so the
    // picture also shows cells without a cover.
    for (int i = 0; i < 9; ++i)
        grid->albumModel()->setThumbnail(quint32(i), sampleCover(i));
    // With six albums to a preview row, a cell is one album, so the Rows flag is left out: (0, 1)
    // is album 1, (1, 4) is album 10, which has no cover.
    grid->selectionModel()->select(grid->albumModel()->index(0, 1), QItemSelectionModel::Select);
    grid->selectionModel()->select(grid->albumModel()->index(1, 4), QItemSelectionModel::Select);
    window.resize(820, 460);
    QApplication::processEvents();
    window.grab().save(out.filePath(QStringLiteral("albumgrid-preview.png")));
    return 0;
}
