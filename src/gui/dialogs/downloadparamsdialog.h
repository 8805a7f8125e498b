#pragma once

// The download parameters dialog: thread count, time-out and the size
// window of the current site. It works on a copy of the site's options; the
// window takes the copy back with options() after exec() and saves the
// settings file only when exec() returned Accepted.

#include "gui/dialogs/showmessage.h"
#include "settings/siteoptions.h"

#include <QDialog>

class QLineEdit;

namespace corvina::gui {

class DownloadParamsDialog final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DownloadParamsDialog)
public:
    // Control numbers; each widget's object name is "c<number>".
    static constexpr int kMinSizeEdit = 1000;
    static constexpr int kMaxSizeEdit = 1001;
    static constexpr int kThreadsEdit = 1002;
    static constexpr int kTimeoutEdit = 1003;
    static constexpr int kOkButton = 1023;

    DownloadParamsDialog(const DownloadOptions& options, ShowMessage showMessage, QWidget* parent = nullptr);

    // The options as the dialog left them. Every press of "确 定" stores
    // the entered values before they are checked, so after "参数错误" and
    // then Esc or the close box they hold the rejected values; the window
    // keeps them in memory (unsaved) like any other change.
    const DownloadOptions& options() const { return m_options; }

private:
    void onOk();

    DownloadOptions m_options;
    ShowMessage m_showMessage;
    QLineEdit* m_minSize;
    QLineEdit* m_maxSize;
    QLineEdit* m_threads;
    QLineEdit* m_timeout;
};

} // namespace corvina::gui
