#pragma once

// "运行记录": the record of every watch run and check (the ledger's run
// log), newest first, and the details of the one selected: when it ran,
// how it ended, what came in and what failed by kind, per member, and the
// failed pictures with their reasons.

#include <QDialog>

class QListWidget;
class QPlainTextEdit;

namespace corvina {
class Ledger;
struct WatchRunRecord;
} // namespace corvina

namespace corvina::gui {

// A record in one line, as the list shows it: when, check or fetch, how it
// ended, what came in, what failed by kind.
QString WatchRunRowText(const WatchRunRecord& record);

class WatchLogDialog final : public QDialog {
    Q_OBJECT
public:
    // record: the run to open on (0: the newest).
    WatchLogDialog(const Ledger& ledger, qint64 record, QWidget* parent = nullptr);

    // Reads the records again, keeping the selection (or selecting record).
    void reload(qint64 record = 0);
    // The record selected; 0 when none.
    qint64 selectedRecord() const;

    QListWidget& list() const { return *m_list; }
    QPlainTextEdit& details() const { return *m_details; }

private:
    void showSelected();

    const Ledger& m_ledger;
    QListWidget* m_list = nullptr;
    QPlainTextEdit* m_details = nullptr;
};

} // namespace corvina::gui
