#pragma once

// "定时检查": the scheduled watch run from the window, as
// "corvina-cli watch schedule" sets it (src/core/schedule): off, daily at
// a time, or every N hours or minutes; and when its end is told by a
// notification (corvina.ini [watch] Notify). Shows what the system holds
// now and, where it tells, the next run; "确定" writes both.

#include "schedule/scheduler.h"
#include "settings/programsettings.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QRadioButton;
class QSpinBox;
class QTimeEdit;

namespace corvina {
class Services;
}

namespace corvina::gui {

class WatchScheduleDialog final : public QDialog {
    Q_OBJECT
public:
    // services: the program folder the scheduled run works in and the
    // program settings; places: where the system keeps the schedule (the
    // default's, or a test's).
    WatchScheduleDialog(Services& services, SchedulePlaces places, QWidget* parent = nullptr);

    // The schedule the controls say.
    WatchSchedule chosen() const;
    NotifyWhen chosenNotify() const;
    // What "确定" does; false (the dialog stays, saying why) when the
    // system did not take it.
    bool apply();
    // What the system made of the last apply(), one line each (empty before).
    const QStringList& reportLines() const { return m_report; }

    void accept() override;

private:
    void showState();
    void updateEnabled();

    Services& m_services;
    const SchedulePlaces m_places;
    QRadioButton* m_off = nullptr;
    QRadioButton* m_daily = nullptr;
    QRadioButton* m_every = nullptr;
    QTimeEdit* m_time = nullptr;
    QSpinBox* m_count = nullptr;
    QComboBox* m_unit = nullptr;
    QComboBox* m_notify = nullptr;
    QLabel* m_state = nullptr;
    QStringList m_report;
};

} // namespace corvina::gui
