/*
 * Lays out a small modal box wholly in its constructor, with the icon on the left, the version and
 * description beside it and the OK button below. The child widgets belong to the dialog, which
 * deletes them with itself. The button box's accepted signal is the one connection made here, and
 * it ends the dialog.
 */
#include "gui/dialogs/aboutdialog.h"

#include "gui/controls.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

namespace corvina::gui {

AboutDialog::AboutDialog(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("关于 Corvina"));
    setModal(true);

    auto* icon = new QLabel(this);
    const QIcon appIcon = QApplication::windowIcon();
    if (!appIcon.isNull())
        icon->setPixmap(appIcon.pixmap(48, 48));

    auto* version = new QLabel(QString::fromUtf16(kVersionText), this);
    NameControl(version, kVersionLabel);

    auto* description = new QLabel(QStringLiteral("Corvina 把网易相册中一位用户的相册整册下载到你的电脑上，"
                                                  "每个相册一个文件夹。图片和文件夹的命名、图片大小范围和"
                                                  "同时下载的数量都可以在“设置”菜单中调整。"),
                                   this);
    NameControl(description, kDescriptionLabel);
    description->setWordWrap(true);
    // A word-wrapped label can shrink to a narrow column; this keeps its lines readable.
    description->setMinimumWidth(280);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
    ok->setText(QStringLiteral("确定"));
    NameControl(ok, 1);
    ok->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto* layout = new QGridLayout(this);
    layout->addWidget(icon, 0, 0, 2, 1, Qt::AlignTop);
    layout->addWidget(version, 0, 1);
    layout->addWidget(description, 1, 1);
    layout->addWidget(buttons, 2, 0, 1, 2);
    // Ties the window to the size its layout asks for, so it cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

} // namespace corvina::gui
