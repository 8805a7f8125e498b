/*
 * Turns the ledger's run records into a list with a read-only details pane below it. reload()
 * fills the list and leaves each record's id on its row; showSelected() takes the id of the
 * current row and reads that record from the ledger again, so the rows keep ids and text, not
 * records. The row and details texts share TimeText and the same ending and failure wording. The
 * ledger is held by reference and must outlive the dialog.
 */
#include "gui/watch/watchlogdialog.h"

#include "ledger/watchruns.h"

#include <QDateTime>
#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

namespace corvina::gui {

namespace {

constexpr int kRecordRole = Qt::UserRole + 1;
// The window lists this many; watch log prints them all.
constexpr int kShownRecords = 500;

// Local time to the minute. Zero or a negative number counts as no time and gives a dash, so 0
// does not show up as a date in 1970.
QString TimeText(qint64 seconds)
{
    return seconds <= 0 ? QStringLiteral("-")
                        : QDateTime::fromSecsSinceEpoch(seconds).toString(QStringLiteral("yyyy-MM-dd hh:mm"));
}

} // namespace

QString WatchRunRowText(const WatchRunRecord& r)
{
    // A fetch shows both numbers, a check only the first: with 12 new and 10 fetched, a fetch ends
    // in "新图片12张，下载10张", a check in "新图片12张".
    QString text = TimeText(r.started) + QStringLiteral("  ") +
                   (r.fetch ? QStringLiteral("下载新增") : QStringLiteral("检查")) + QStringLiteral("  ") +
                   WatchRunEndingText(r.ending) + QStringLiteral("  ") +
                   (r.fetch ? QStringLiteral("新图片%1张，下载%2张").arg(r.newPictures).arg(r.fetched)
                            : QStringLiteral("新图片%1张").arg(r.newPictures));
    if (r.failures.total() > 0)
        text += QStringLiteral("，失败：") + WatchFailuresText(r.failures);
    return text;
}

namespace {

QString DetailsText(const WatchRunRecord& r)
{
    QStringList lines;
    lines << QStringLiteral("开始：%1    结束：%2").arg(TimeText(r.started), TimeText(r.ended));
    // A negative status means there is none to show and becomes a dash; 0 is a real status and is
    // printed.
    lines << QStringLiteral("%1，%2（退出状态 %3）")
                 .arg(r.fetch ? QStringLiteral("下载新增") : QStringLiteral("检查"), WatchRunEndingText(r.ending),
                      r.status < 0 ? QStringLiteral("-") : QString::number(r.status));
    lines << QStringLiteral("读取了 %1/%2 个会员；新相册 %3 个，新图片 %4 张，下载了 %5 张")
                 .arg(r.membersRead)
                 .arg(r.members)
                 .arg(r.newAlbums)
                 .arg(r.newPictures)
                 .arg(r.fetched);
    lines << QStringLiteral("失败：") + WatchFailuresText(r.failures);
    // The empty entry becomes a blank line between the summary and the record's own details.
    if (!r.details.isEmpty())
        lines << QString() << r.details;
    return lines.join(QLatin1Char('\n'));
}

} // namespace

WatchLogDialog::WatchLogDialog(const Ledger& ledger, qint64 record, QWidget* parent) : QDialog(parent), m_ledger(ledger)
{
    setObjectName(QStringLiteral("watchLog"));
    setWindowTitle(QStringLiteral("运行记录"));
    setAccessibleName(QStringLiteral("运行记录"));
    resize(720, 460);

    auto* listLabel = new QLabel(QStringLiteral("每次检查和下载新增（最新的在上）："), this);
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("watchLogList"));
    m_list->setAccessibleName(QStringLiteral("运行记录列表"));
    listLabel->setBuddy(m_list);
    m_details = new QPlainTextEdit(this);
    m_details->setObjectName(QStringLiteral("watchLogDetails"));
    m_details->setAccessibleName(QStringLiteral("这次运行的详情"));
    m_details->setReadOnly(true);
    m_details->setTabChangesFocus(true);
    m_details->setLineWrapMode(QPlainTextEdit::NoWrap);

    auto* split = new QSplitter(Qt::Vertical, this);
    split->addWidget(m_list);
    split->addWidget(m_details);
    split->setStretchFactor(1, 2);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->button(QDialogButtonBox::Close)->setText(QStringLiteral("关闭"));
    buttons->button(QDialogButtonBox::Close)->setObjectName(QStringLiteral("watchLogClose"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(listLabel);
    layout->addWidget(split, 1);
    layout->addWidget(buttons);

    // Close has the reject role, so the box emits rejected for it.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_list, &QListWidget::currentRowChanged, this, &WatchLogDialog::showSelected);
    reload(record);
}

void WatchLogDialog::reload(qint64 record)
{
    // Read before clear(), which would lose the selection. A record passed in wins over the one
    // selected.
    const qint64 keep = record > 0 ? record : selectedRecord();
    m_list->clear();
    // The top row is the fallback when the id to keep is not among the records read.
    int select = 0;
    for (const WatchRunRecord& r : WatchRunLog(m_ledger).recent(kShownRecords)) {
        auto* item = new QListWidgetItem(WatchRunRowText(r), m_list);
        item->setData(kRecordRole, r.id);
        // Constructing the item with the list as parent has already appended it, so the last row
        // is this record's.
        if (r.id == keep)
            select = m_list->count() - 1;
    }
    if (m_list->count() == 0) {
        m_details->setPlainText(QStringLiteral("还没有运行记录。"));
        return;
    }
    m_list->setCurrentRow(select);
    // Called directly as well, so the pane is refreshed even if setCurrentRow() reports no change
    // of row.
    showSelected();
}

qint64 WatchLogDialog::selectedRecord() const
{
    const QListWidgetItem* item = m_list->currentItem();
    return item ? item->data(kRecordRole).toLongLong() : 0;
}

void WatchLogDialog::showSelected()
{
    const qint64 id = selectedRecord();
    // Id 0 stands for no selection and skips the ledger; that and a record not found both leave
    // the pane empty.
    const std::optional<WatchRunRecord> r = id > 0 ? WatchRunLog(m_ledger).record(id) : std::nullopt;
    m_details->setPlainText(r ? DetailsText(*r) : QString());
}

} // namespace corvina::gui
