#include "gui/watch/watchwindow.h"

#include "gui/watch/watchlistmodel.h"
#include "gui/watch/watchlogdialog.h"
#include "gui/watch/watchscheduledialog.h"
#include "ledger/watchlist.h"
#include "ledger/watchruns.h"
#include "notify/desktopnotifier.h"
#include "runs/watchnotice.h"
#include "runs/watchrun.h"
#include "service/sitedetection.h"
#include "state/services.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QTableView>
#include <QVBoxLayout>

namespace corvina::gui {

namespace {

QPushButton* MakeButton(const QString& text, const char* name, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setAccessibleName(text);
    // Push buttons in a dialog are auto-default otherwise, and Enter would press one of them.
    button->setAutoDefault(false);
    return button;
}

} // namespace

WatchWindow::WatchWindow(Services& services, UserInterface& runUi, std::function<CurrentAddress()> current,
                         QWidget* parent)
    : QDialog(parent), m_services(services), m_current(std::move(current)),
      m_run(std::make_unique<WatchRunController>(services, runUi)), m_model(new WatchListModel(this))
{
    setObjectName(QStringLiteral("watchWindow"));
    setWindowTitle(QStringLiteral("关注列表"));
    setAccessibleName(QStringLiteral("关注列表"));
    resize(760, 420);

    m_view = new QTableView(this);
    m_view->setObjectName(QStringLiteral("watchTable"));
    m_view->setAccessibleName(QStringLiteral("关注的会员"));
    m_view->setModel(m_model);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setTabKeyNavigation(false);
    m_view->setWordWrap(false);
    m_view->verticalHeader()->hide();
    m_view->horizontalHeader()->setStretchLastSection(false);
    m_view->horizontalHeader()->setSectionResizeMode(WatchListModel::Address, QHeaderView::Stretch);
    m_view->horizontalHeader()->setSectionResizeMode(WatchListModel::SaveFolder, QHeaderView::Stretch);
    m_view->horizontalHeader()->setSectionResizeMode(WatchListModel::Checked, QHeaderView::ResizeToContents);
    m_view->horizontalHeader()->setSectionResizeMode(WatchListModel::UnreadableAlbums, QHeaderView::ResizeToContents);

    m_add = MakeButton(QStringLiteral("添加当前地址"), "watchAdd", this);
    m_remove = MakeButton(QStringLiteral("删除"), "watchRemove", this);
    m_check = MakeButton(QStringLiteral("全部检查"), "watchCheck", this);
    m_fetch = MakeButton(QStringLiteral("下载新增"), "watchFetch", this);
    m_stop = MakeButton(QStringLiteral("停止"), "watchStop", this);
    m_close = MakeButton(QStringLiteral("关闭"), "watchClose", this);
    m_log = MakeButton(QStringLiteral("运行记录"), "watchLogButton", this);
    m_schedule = MakeButton(QStringLiteral("定时检查"), "watchScheduleButton", this);
    m_log->setAccessibleDescription(QStringLiteral("每次检查和下载新增的记录：何时运行、新增了什么、哪些失败及原因"));
    m_schedule->setAccessibleDescription(
        QStringLiteral("让系统每天或每隔一段时间自动运行“下载新增”，并设置结束时的通知"));
    m_add->setAccessibleDescription(QStringLiteral("把主窗口地址栏里的会员和保存路径加入关注列表"));
    m_check->setAccessibleDescription(QStringLiteral("逐个读取会员的相册列表，与账本比较"));
    m_fetch->setAccessibleDescription(
        QStringLiteral("检查每个会员，并下载新相册、相册里新增的图片和上次没下载完的图片；不询问，需要登录的相册跳过"));

    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("watchProgress"));
    m_progress->setAccessibleName(QStringLiteral("关注列表进度"));
    m_progress->setRange(0, 1);
    m_progress->setValue(0);
    m_progress->setFormat(QStringLiteral("%v/%m"));
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("watchStatus"));
    m_status->setAccessibleName(QStringLiteral("关注列表状态"));
    m_status->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_status->setFocusPolicy(Qt::TabFocus);

    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {m_add, m_remove, m_check, m_fetch, m_stop})
        buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(m_log);
    buttons->addWidget(m_schedule);
    buttons->addWidget(m_close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_view, 1);
    layout->addLayout(buttons);
    layout->addWidget(m_progress);
    layout->addWidget(m_status);

    connect(m_add, &QPushButton::clicked, this, &WatchWindow::addCurrent);
    connect(m_remove, &QPushButton::clicked, this, &WatchWindow::removeSelected);
    connect(m_check, &QPushButton::clicked, this, [this] { start(false); });
    connect(m_fetch, &QPushButton::clicked, this, [this] { start(true); });
    connect(m_stop, &QPushButton::clicked, this, &WatchWindow::requestStop);
    connect(m_close, &QPushButton::clicked, this, &WatchWindow::reject);
    connect(m_log, &QPushButton::clicked, this, [this] { showRecord(0); });
    connect(m_schedule, &QPushButton::clicked, this, &WatchWindow::showSchedule);
#ifndef Q_OS_WIN
    m_notifier = new notify::DesktopNotifier(this);
    connect(m_notifier, &notify::DesktopNotifier::opened, this, [this](qint64 record) {
        show();
        raise();
        activateWindow();
        showRecord(record);
    });
#endif
    connect(m_view->selectionModel(), &QItemSelectionModel::selectionChanged, this, &WatchWindow::updateButtons);

    reload();
    if (!m_services.ledger().isOpen()) {
        say(QStringLiteral("账本不可用，无法保存关注列表。"));
        return;
    }
    // What the last run (the night's scheduled one, say) brought, for a
    // person whose notification went unseen or whose click came after the
    // run had ended.
    const std::vector<WatchRunRecord> last = WatchRunLog(m_services.ledger()).recent(1);
    if (!last.empty())
        say(QStringLiteral("上次运行：") + WatchRunRowText(last.front()));
}

// Defined here, where WatchRunController is a complete type, as the unique_ptr needs in order to
// delete it.
WatchWindow::~WatchWindow() = default;

void WatchWindow::reload()
{
    m_model->setMembers(WatchList(m_services.ledger()).members());
    if (m_model->rowCount() > 0)
        m_view->selectRow(0);
    updateButtons();
}

bool WatchWindow::isRunning() const
{
    return m_running || m_run->isRunning();
}

// Only asks: m_running stays set, and the buttons stay locked, until runEnded arrives.
void WatchWindow::requestStop()
{
    if (!m_running)
        return;
    m_run->requestStop();
    say(QStringLiteral("正在停止..."));
}

void WatchWindow::addCurrent()
{
    const CurrentAddress current = m_current();
    const QString address = current.address.trimmed();
    if (!address.startsWith(QLatin1String("http://"))) {
        say(QStringLiteral("请先在主窗口的地址栏输入会员的相册网址。"));
        return;
    }
    if (current.saveFolder.trimmed().isEmpty()) {
        say(QStringLiteral("请先在主窗口选择保存路径。"));
        return;
    }
    WatchedMember member;
    member.address = address;
    member.site =
        SiteForAddress(address, m_services.siteIndex(), SiteTable(m_services.hosts())).value_or(m_services.siteIndex());
    member.saveFolder = QDir::cleanPath(QDir(QDir::fromNativeSeparators(current.saveFolder.trimmed())).absolutePath());
    if (!member.saveFolder.endsWith(QLatin1Char('/')))
        member.saveFolder += QLatin1Char('/');
    QString why;
    if (!WatchList(m_services.ledger()).add(member, why)) {
        say(QStringLiteral("无法加入关注列表：") + why);
        return;
    }
    reload();
    const int row = m_model->rowOf(address);
    if (row >= 0)
        m_view->selectRow(row);
    say(QStringLiteral("已关注 %1").arg(address));
}

void WatchWindow::removeSelected()
{
    const QModelIndexList rows = m_view->selectionModel()->selectedRows();
    if (rows.isEmpty() || m_running)
        return;
    const int row = rows.front().row();
    const QString address = m_model->members()[static_cast<std::size_t>(row)].address;
    if (!WatchList(m_services.ledger()).remove(address)) {
        say(QStringLiteral("无法删除 %1").arg(address));
        return;
    }
    reload();
    if (m_model->rowCount() > 0)
        m_view->selectRow(std::min(row, m_model->rowCount() - 1));
    say(QStringLiteral("已取消关注 %1").arg(address));
}

void WatchWindow::start(bool fetch)
{
    if (m_running)
        return;
    WatchRunInput input;
    input.members = WatchList(m_services.ledger()).members();
    input.fetch = fetch;
    if (input.members.empty()) {
        say(QStringLiteral("关注列表是空的：先在主窗口输入会员的地址，再按“添加当前地址”。"));
        return;
    }
    const int members = static_cast<int>(input.members.size());
    m_fetching = fetch;
    m_found = 0;
    m_fetched = 0;
    m_unreadable = 0;
    if (!m_run->start(std::move(input))) {
        say(QStringLiteral("无法启动检查。"));
        return;
    }
    m_running = true;
    m_progress->setRange(0, members);
    m_progress->setValue(0);
    updateButtons();
    m_stop->setFocus();
}

// member counts from 0, so it is also the number of members already done: for member 2 of 5 the
// bar shows 2/5 while the text says 3/5.
void WatchWindow::memberStarted(int member, int members)
{
    m_progress->setRange(0, members);
    m_progress->setValue(member);
    // The rows are the run's members in the same order (the list cannot
    // change while a run goes).
    m_model->setActiveRow(member);
    if (member < m_model->rowCount())
        say(QStringLiteral("正在检查第 %1/%2 个会员：%3")
                .arg(member + 1)
                .arg(members)
                .arg(m_model->members()[static_cast<std::size_t>(member)].address));
}

// Records the finding in its row and adds it to the totals that runEnded reports. A member that
// could not be read counts as unreadable only; its picture numbers are left out.
void WatchWindow::memberChecked(const WatchFinding& finding)
{
    m_model->applyFinding(finding, QDateTime::currentSecsSinceEpoch());
    if (!finding.read) {
        ++m_unreadable;
        say(QStringLiteral("无法读取 %1：%2").arg(finding.address, finding.reason));
        return;
    }
    m_found += finding.newPictures;
    m_fetched += finding.fetchedPictures;
    QString text = QStringLiteral("%1：新相册 %2 个，新图片 %3 张")
                       .arg(finding.address)
                       .arg(finding.newAlbums)
                       .arg(finding.newPictures);
    if (finding.unreadable > 0)
        text += QStringLiteral("，%1 个相册无法读取").arg(finding.unreadable);
    if (finding.fetched)
        text += QStringLiteral("，下载了 %1 张").arg(finding.fetchedPictures);
    say(text);
}

void WatchWindow::downloadProgress(int finished, int total)
{
    // Progress that arrives after the run has ended must not overwrite the closing summary.
    if (m_running && total > 0)
        m_status->setText(QStringLiteral("正在下载新增：%1/%2").arg(finished).arg(total));
}

void WatchWindow::showNote(const QString& text)
{
    say(text);
}

void WatchWindow::runEnded()
{
    m_running = false;
    m_progress->setValue(m_progress->maximum());
    // The run has told its end; it only hands its outcome over before its
    // thread ends, so this wait is short.
    m_run->wait();
    const WatchRunOutcome outcome = m_run->outcome();
    reload();
    QString text = outcome.stopped ? QStringLiteral("已停止")
                   : m_fetching    ? QStringLiteral("下载新增完毕")
                                   : QStringLiteral("检查完毕");
    text += QStringLiteral("：新图片共 %1 张").arg(m_found);
    if (m_fetching)
        text += QStringLiteral("，下载了 %1 张").arg(m_fetched);
    if (m_unreadable > 0)
        text += QStringLiteral("，%1 个会员无法读取").arg(m_unreadable);
    if (outcome.failedPictures > 0)
        text += QStringLiteral("，%1 张下载失败").arg(outcome.failedPictures);
    say(text);
    if (auto* log = findChild<WatchLogDialog*>())
        log->reload();
    if (m_fetching)
        tellDesktop(outcome);
    if (m_closeAfterRun) {
        m_closeAfterRun = false;
        QDialog::reject();
    }
}

void WatchWindow::tellDesktop(const WatchRunOutcome& outcome)
{
    const std::optional<WatchNotice> notice = NoticeOfWatchRun(outcome, m_services.programSettings().watchNotify());
    if (!notice)
        return;
#ifdef Q_OS_WIN
    if (!m_tray) {
        m_tray = new QSystemTrayIcon(QApplication::windowIcon(), this);
        m_tray->setToolTip(QStringLiteral("Corvina 关注列表"));
        connect(m_tray, &QSystemTrayIcon::messageClicked, this, [this] {
            show();
            raise();
            activateWindow();
            showRecord(m_trayRecord);
        });
    }
    m_trayRecord = notice->record;
    m_tray->show();
    m_tray->showMessage(notice->summary, notice->lines.join(QLatin1Char('\n')),
                        notice->problem ? QSystemTrayIcon::Warning : QSystemTrayIcon::Information);
#else
    QString why;
    if (!m_notifier->show(*notice, why))
        say(m_status->text() + QStringLiteral("（未能显示通知：") + why + QStringLiteral("）"));
#endif
}

void WatchWindow::showRecord(qint64 record)
{
    auto* log = findChild<WatchLogDialog*>();
    if (!log) {
        log = new WatchLogDialog(m_services.ledger(), record, this);
    } else {
        log->reload(record);
    }
    log->show();
    log->raise();
    log->activateWindow();
}

void WatchWindow::showSchedule()
{
    WatchScheduleDialog dialog(m_services, DefaultSchedulePlaces(), this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // With the system's word on it: when the timer starts, where the task is.
    QString text = QStringLiteral("定时检查：") + WatchScheduleText(dialog.chosen());
    if (dialog.reportLines().size() > 1)
        text += QLatin1Char('\n') + dialog.reportLines().last();
    say(text);
}

// The close button comes here, and so do Esc and the window's own close button, which QDialog
// turns into a reject. During a run this only notes the wish, and runEnded carries it out.
void WatchWindow::reject()
{
    // A running run is asked to stop; the window goes once it has ended.
    if (m_running) {
        m_closeAfterRun = true;
        requestStop();
        return;
    }
    QDialog::reject();
}

void WatchWindow::keyPressEvent(QKeyEvent* event)
{
    // Delete acts only while the table has the focus. Other keys go on to QDialog, whose Esc
    // handling ends in reject.
    if (event->key() == Qt::Key_Delete && m_view->hasFocus()) {
        removeSelected();
        return;
    }
    QDialog::keyPressEvent(event);
}

void WatchWindow::updateButtons()
{
    const bool selected = m_view->selectionModel() && m_view->selectionModel()->hasSelection();
    const bool ledger = m_services.ledger().isOpen();
    m_add->setEnabled(!m_running && ledger);
    m_remove->setEnabled(!m_running && selected);
    m_check->setEnabled(!m_running && m_model->rowCount() > 0);
    m_fetch->setEnabled(!m_running && m_model->rowCount() > 0);
    m_stop->setEnabled(m_running);
}

void WatchWindow::say(const QString& text)
{
    m_status->setText(text);
}

} // namespace corvina::gui
