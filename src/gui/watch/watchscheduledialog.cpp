/*
 * Lets the user choose when the automatic watch run happens and when it notifies, and puts the
 * choice into effect. The constructor builds the controls and showState() fills them from the
 * schedule read through m_places; chosen() and chosenNotify() turn them back into values. On OK,
 * accept() calls apply(), which checks the interval, saves the notification choice and then
 * applies the schedule, and the dialog closes only if all of that succeeded. The state label first
 * shows the schedule as found, later the error or the report.
 */
#include "gui/watch/watchscheduledialog.h"

#include "state/services.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace corvina::gui {

namespace {

// The order here is the order in the box. Each row carries its enum value as item data, so rows
// can be moved without changing what is stored.
const struct {
    NotifyWhen when;
    const char16_t* text;
} kNotifyChoices[] = {
    {NotifyWhen::Both, u"有新图片或出问题时"},
    {NotifyWhen::NewPictures, u"只在有新图片时"},
    {NotifyWhen::Problems, u"只在出问题时"},
    {NotifyWhen::Off, u"不通知"},
};

} // namespace

WatchScheduleDialog::WatchScheduleDialog(Services& services, SchedulePlaces places, QWidget* parent)
    : QDialog(parent), m_services(services), m_places(std::move(places))
{
    setObjectName(QStringLiteral("watchSchedule"));
    setWindowTitle(QStringLiteral("定时检查"));
    setAccessibleName(QStringLiteral("定时检查"));

    auto* when = new QGroupBox(QStringLiteral("自动下载关注的会员新增的图片"), this);
    m_off = new QRadioButton(QStringLiteral("关闭"), when);
    m_off->setObjectName(QStringLiteral("scheduleOff"));
    m_daily = new QRadioButton(QStringLiteral("每天"), when);
    m_daily->setObjectName(QStringLiteral("scheduleDaily"));
    // 06:30 here and 6 hours below are starting values: showState() sets only the controls of the
    // schedule's own kind, so with a daily schedule the interval still offers 6 hours.
    m_time = new QTimeEdit(QTime(6, 30), when);
    m_time->setObjectName(QStringLiteral("scheduleTime"));
    m_time->setDisplayFormat(QStringLiteral("HH:mm"));
    m_time->setAccessibleName(QStringLiteral("每天的时间"));
    m_every = new QRadioButton(QStringLiteral("每隔"), when);
    m_every->setObjectName(QStringLiteral("scheduleEvery"));
    m_count = new QSpinBox(when);
    m_count->setObjectName(QStringLiteral("scheduleCount"));
    // The limit is in minutes, but the box also counts hours, so it can hold more than is allowed;
    // apply() checks the value after conversion.
    m_count->setRange(1, WatchSchedule::kLongestEvery);
    m_count->setValue(6);
    m_count->setAccessibleName(QStringLiteral("间隔"));
    m_unit = new QComboBox(when);
    m_unit->setObjectName(QStringLiteral("scheduleUnit"));
    // showState() and chosen() rely on this order: index 0 is hours, 1 is minutes.
    m_unit->addItems({QStringLiteral("小时"), QStringLiteral("分钟")});
    m_unit->setAccessibleName(QStringLiteral("间隔的单位"));

    auto* grid = new QGridLayout(when);
    grid->addWidget(m_off, 0, 0);
    grid->addWidget(m_daily, 1, 0);
    grid->addWidget(m_time, 1, 1);
    grid->addWidget(m_every, 2, 0);
    grid->addWidget(m_count, 2, 1);
    grid->addWidget(m_unit, 2, 2);
    grid->setColumnStretch(3, 1);

    m_notify = new QComboBox(this);
    m_notify->setObjectName(QStringLiteral("scheduleNotify"));
    m_notify->setAccessibleName(QStringLiteral("通知"));
    for (const auto& choice : kNotifyChoices)
        m_notify->addItem(QString::fromUtf16(choice.text), static_cast<int>(choice.when));
    // If no row matches the stored value, the box stays on its first row.
    const NotifyWhen stored = m_services.programSettings().watchNotify();
    for (int i = 0; i < m_notify->count(); ++i)
        if (m_notify->itemData(i).toInt() == static_cast<int>(stored))
            m_notify->setCurrentIndex(i);
    auto* notifyRow = new QFormLayout;
    notifyRow->addRow(QStringLiteral("通知(&N)："), m_notify);

    m_state = new QLabel(this);
    m_state->setObjectName(QStringLiteral("scheduleState"));
    m_state->setAccessibleName(QStringLiteral("定时检查的状态"));
    m_state->setWordWrap(true);
    m_state->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Must follow the interaction flags: selecting by keyboard makes QLabel set its own focus
    // policy to click focus, which would keep Tab from reaching the text.
    m_state->setFocusPolicy(Qt::TabFocus);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确 定"));
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("scheduleOk"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取 消"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(when);
    layout->addLayout(notifyRow);
    layout->addWidget(m_state);
    layout->addWidget(buttons);

    connect(buttons, &QDialogButtonBox::accepted, this, &WatchScheduleDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // A change of choice toggles two buttons, the old one and the new one, so updateEnabled() may
    // run in between; it just copies the current state and the last call settles it.
    for (QRadioButton* r : {m_off, m_daily, m_every})
        connect(r, &QRadioButton::toggled, this, &WatchScheduleDialog::updateEnabled);

    // Comes last because it needs every control above to exist.
    showState();
}

void WatchScheduleDialog::showState()
{
    const ScheduleState state = ReadWatchSchedule(m_places);
    // Without a schedule the dialog selects Off; the label still gets the lines for the state as
    // it was read.
    const WatchSchedule now = state.schedule.value_or(WatchSchedule::off());
    switch (now.kind) {
    case WatchSchedule::Kind::Off:
        m_off->setChecked(true);
        break;
    case WatchSchedule::Kind::Daily:
        m_daily->setChecked(true);
        // Minutes since midnight: 390 becomes 6:30.
        m_time->setTime(QTime(now.minuteOfDay / 60, now.minuteOfDay % 60));
        break;
    case WatchSchedule::Kind::Every:
        m_every->setChecked(true);
        // Whole hours are shown as hours, anything else as minutes: 360 gives 6 hours, 90 stays 90
        // minutes. An interval entered as 120 minutes therefore comes back as 2 hours.
        m_unit->setCurrentIndex(now.everyMinutes % 60 == 0 ? 0 : 1);
        m_count->setValue(now.everyMinutes % 60 == 0 ? now.everyMinutes / 60 : now.everyMinutes);
        break;
    }
    m_state->setText(ScheduleStateLines(state).join(QLatin1Char('\n')));
    updateEnabled();
}

// Disabled controls keep their values, so switching between the choices loses nothing already
// entered.
void WatchScheduleDialog::updateEnabled()
{
    m_time->setEnabled(m_daily->isChecked());
    m_count->setEnabled(m_every->isChecked());
    m_unit->setEnabled(m_every->isChecked());
}

// The reverse of showState(): 6:30 gives 390, 6 hours gives 360 minutes. The interval is not
// checked here, so callers must check its range before using it.
WatchSchedule WatchScheduleDialog::chosen() const
{
    if (m_daily->isChecked())
        return WatchSchedule::daily(m_time->time().hour() * 60 + m_time->time().minute());
    if (m_every->isChecked())
        return WatchSchedule::every(m_unit->currentIndex() == 0 ? m_count->value() * 60 : m_count->value());
    return WatchSchedule::off();
}

NotifyWhen WatchScheduleDialog::chosenNotify() const
{
    return static_cast<NotifyWhen>(m_notify->currentData().toInt());
}

// False keeps the dialog open with the reason in the label. The settings are written before the
// schedule, so a notification choice stays saved even if applying the schedule then fails.
bool WatchScheduleDialog::apply()
{
    const WatchSchedule schedule = chosen();
    // Checked before anything is written. Both limits are themselves allowed, and only an interval
    // can be out of range, as the time box yields valid times of day.
    if (schedule.kind == WatchSchedule::Kind::Every && (schedule.everyMinutes < WatchSchedule::kShortestEvery ||
                                                        schedule.everyMinutes > WatchSchedule::kLongestEvery)) {
        m_state->setText(QStringLiteral("间隔应在%1分钟到%2小时之间。")
                             .arg(WatchSchedule::kShortestEvery)
                             .arg(WatchSchedule::kLongestEvery / 60));
        return false;
    }
    const NotifyWhen notify = chosenNotify();
    // The settings are written only when the choice differs from the stored one; an unchanged
    // choice cannot fail here.
    if (m_services.programSettings().watchNotify() != notify &&
        !m_services.updateProgramSettings([notify](ProgramSettings& s) { s.setWatchNotify(notify); })) {
        m_state->setText(QStringLiteral("无法写入 %1。").arg(ProgramSettingsPath(m_services.appFolder())));
        return false;
    }
    QString appFolder = m_services.appFolder();
    // Drops trailing slashes so the command gets one spelling of the folder: "/data/app//" becomes
    // "/data/app". The size test keeps a lone "/" from becoming empty.
    while (appFolder.size() > 1 && appFolder.endsWith(QLatin1Char('/')))
        appFolder.chop(1);
    const ScheduledCommand command = ScheduledWatchCommand(QCoreApplication::applicationDirPath(), appFolder);
    const ScheduleReport report = ApplyWatchSchedule(schedule, command, m_places);
    // Set only once applying was attempted; the early returns above leave the previous report in
    // place.
    m_report = report.lines;
    m_state->setText(report.lines.join(QLatin1Char('\n')));
    return report.ok;
}

void WatchScheduleDialog::accept()
{
    if (apply())
        QDialog::accept();
}

} // namespace corvina::gui
