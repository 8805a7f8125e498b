/*
 * Builds a small form from a copy of the options and, on OK, reads the four edits back into that
 * copy. The constructor fills the edits and keeps pointers to them, which the OK handler needs
 * later. The handler stores first and checks afterwards, closing the dialog only when the check
 * passes. The caller's own options are not written here.
 */
#include "gui/dialogs/downloadparamsdialog.h"

#include "gui/controls.h"
#include "text/leadingnumber.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace corvina::gui {

namespace {

QString controlName(int number)
{
    return ControlName(number);
}

// The edit's text read as a number and cut to 16 bits, as the settings
// file holds it: "-1" gives 65535.
int readField(const QLineEdit* edit)
{
    // The result lies between 0 and 65535, so no negative number reaches the options.
    return static_cast<std::uint16_t>(LeadingInteger(edit->text()));
}

} // namespace

DownloadParamsDialog::DownloadParamsDialog(const DownloadOptions& options, ShowMessage showMessage, QWidget* parent)
    : QDialog(parent), m_options(options), m_showMessage(std::move(showMessage))
{
    setWindowTitle(QStringLiteral("设置"));
    setModal(true);

    auto* group = new QGroupBox(QStringLiteral("下载参数设置"), this);
    auto* form = new QFormLayout(group);
    // Makes one labelled edit and returns it for the member that the OK handler reads. The group
    // box owns the edit.
    const auto addRow = [&](int number, const QString& label, qint64 value) {
        auto* edit = new QLineEdit(QString::number(value), group);
        edit->setObjectName(controlName(number));
        edit->setAccessibleName(label.chopped(1)); // without the colon
        form->addRow(label, edit);
        return edit;
    };
    m_minSize = addRow(kMinSizeEdit, QStringLiteral("图片最小值(K)："), m_options.minSizeKiB);
    m_maxSize = addRow(kMaxSizeEdit, QStringLiteral("图片最大值(K)："), m_options.maxSizeKiB);
    m_threads = addRow(kThreadsEdit, QStringLiteral("线程数(1~15)："), m_options.threads);
    m_timeout = addRow(kTimeoutEdit, QStringLiteral("超时(S, >=10)："), m_options.timeout.count());

    auto* ok = new QPushButton(QStringLiteral("确 定"), this);
    ok->setObjectName(controlName(kOkButton));
    // Enter in one of the edits presses this button, so it goes through the same check as a click.
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &DownloadParamsDialog::onOk);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addLayout(buttons);
    // Ties the dialog to its layout's size hint, so it cannot be resized by hand.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void DownloadParamsDialog::onOk()
{
    m_options.threads = readField(m_threads);
    m_options.timeout = std::chrono::seconds(readField(m_timeout));
    m_options.minSizeKiB = readField(m_minSize);
    m_options.maxSizeKiB = readField(m_maxSize);
    // Only threads and time-out are checked; the size limits take no part. With the limits the
    // labels name, 5 threads and 10 seconds pass, while 16 threads or 9 seconds are refused.
    if (m_options.threads >= 1 && m_options.threads <= DownloadOptions::kMaxThreads &&
        m_options.timeout >= DownloadOptions::kMinTimeout) {
        accept();
        return;
    }
    // After a refusal the dialog stays open with the entries as typed. The callback may be empty;
    // then no message appears.
    if (m_showMessage)
        m_showMessage(this, QStringLiteral("参数错误"));
}

} // namespace corvina::gui
