#include "gui/runpresenter.h"

#include "gui/announce.h"
#include "notify/taskbarprogress.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedLayout>

#include <algorithm>

namespace corvina::gui {

namespace {

const QString kAlbumGroupTitle = QStringLiteral("相册列表");

void SetCaption(QAbstractButton* button, const QString& text)
{
    if (button->text() == text)
        return;
    button->setText(text);
    button->setAccessibleName(text);
}

} // namespace

RunPresenter::RunPresenter(RunControls controls)
    : m_controls(std::move(controls)), m_taskbar(std::make_unique<notify::TaskbarProgress>())
{
    apply();
}

RunPhase RunPresenter::phase(Run run) const
{
    switch (run) {
    case Run::List:
        return m_list;
    case Run::Download:
        return m_download;
    case Run::Preview:
        break;
    }
    return m_preview;
}

void RunPresenter::runPhaseChanged(Run run, RunPhase phase)
{
    RunPhase& current = run == Run::List ? m_list : (run == Run::Download ? m_download : m_preview);
    // A stop asked for on this thread may be reported after the run has
    // already ended: it does not bring the run back.
    if (phase == RunPhase::Stopping && current == RunPhase::Idle)
        return;
    const RunPhase before = current;
    current = phase;

    if (run == Run::List && before == RunPhase::Idle && phase == RunPhase::Running) {
        m_albums = 0;
        m_controls.selectAll->setChecked(false);
        m_controls.albumGroup->setTitle(kAlbumGroupTitle);
        announceNameChange(m_controls.albumGroup);
        hideNotice(); // for good: the status lines show from the first list run on
    }
    if (run == Run::List && phase == RunPhase::Idle)
        m_searchLinksOpen = true;
    if (run == Run::Download && before == RunPhase::Idle && phase == RunPhase::Running)
        m_taskbar->clear(); // the last download's error state goes with it
    apply();
}

void RunPresenter::albumListEnded(int albums)
{
    m_albums = albums;
    m_controls.albumGroup->setTitle(QStringLiteral("相册列表(共%1个)").arg(albums));
    announceNameChange(m_controls.albumGroup);
}

void RunPresenter::gridModeChosen(bool preview)
{
    m_searchLinksOpen = !preview;
    apply();
}

void RunPresenter::apply()
{
    const RunControls& c = m_controls;
    const bool listing = m_list != RunPhase::Idle;
    const bool downloading = m_download != RunPhase::Idle;

    // What a list run reads and where a download writes stay as they were
    // while either run goes.
    c.site->setEnabled(!listing && !downloading);
    c.address->setEnabled(!listing && !downloading);
    for (QWidget* link : c.rateLinks)
        link->setEnabled(!listing && !downloading);

    // Each run button stops its own run; neither starts while the other goes.
    SetCaption(c.listButton, listing ? QStringLiteral("终止获取") : QStringLiteral("获取相册"));
    c.listButton->setEnabled(!downloading);
    SetCaption(c.downloadButton, downloading ? QStringLiteral("终止下载") : QStringLiteral("下载"));
    c.downloadButton->setEnabled(downloading || (!listing && m_albums >= 1));

    c.savePath->setEnabled(!downloading);
    c.chooseFolder->setEnabled(!downloading);

    // The album group's controls work on a complete list.
    c.preview->setEnabled(!listing);
    c.exportLink->setEnabled(!listing);
    c.filterLink->setEnabled(!listing && m_searchLinksOpen);
    c.findLink->setEnabled(!listing && m_searchLinksOpen);
}

void RunPresenter::statusChanged(StatusLine line, const QString& text)
{
    QLabel* label = line == StatusLine::Phase ? m_controls.status1 : m_controls.status2;
    label->setText(text);
    announceNameChange(label);
}

RunPresenter::~RunPresenter() = default;

void RunPresenter::downloadEnded(unsigned failedPictures)
{
    if (failedPictures > 0) {
        // The pool's end took the bar away; a full one in the error state
        // says the download ended and some pictures are missing.
        m_taskbar->show(1, 1);
        m_taskbar->setFailed(true);
    } else {
        m_taskbar->clear();
    }
}

void RunPresenter::downloadProgress(int finished, int total)
{
    QProgressBar* bar = m_controls.progress;
#ifdef Q_OS_WIN
    // The button belongs to the top-level window's native handle.
    if (total > 0)
        m_taskbar->attach(static_cast<quintptr>(bar->window()->winId()));
#endif
    m_taskbar->show(finished, total);
    if (total <= 0) {
        bar->hide();
        return;
    }
    bar->setRange(0, total);
    bar->setValue(std::min(finished, total));
    bar->show();
}

void RunPresenter::hideNotice()
{
    QLabel* notice = m_controls.notice;
    // Hiding the notice uncovers the status lines below it.
    if (auto* stack = qobject_cast<QStackedLayout*>(notice->parentWidget()->layout()))
        stack->setCurrentIndex(0);
    notice->hide();
}

} // namespace corvina::gui
