/*
 * Carries out the window's requests with Qt's own dialogs, clipboard and URL services, and keeps
 * no state between calls. The dialog functions run a nested event loop, so they return only after
 * the person has answered, and other events of the UI thread are handled meanwhile. The login
 * functions do nothing here; a derived desktop that has a login overrides them.
 */
#include "gui/desktop.h"

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QUrl>

namespace corvina::gui {

Answer Desktop::messageBox(QWidget* parent, const QString& text, const QString& caption, MsgButtons buttons)
{
    QMessageBox box(parent);
    box.setText(text);
    box.setWindowTitle(caption.isEmpty() ? QApplication::applicationDisplayName() : caption);
    box.setIcon(buttons == MsgButtons::YesNo ? QMessageBox::Question : QMessageBox::Information);
    switch (buttons) {
    case MsgButtons::Ok:
        box.setStandardButtons(QMessageBox::Ok);
        break;
    case MsgButtons::OkCancel:
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        break;
    case MsgButtons::YesNo:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        break;
    }
    // Ok has no case of its own and falls to the default. In a Yes/No box the default is No, so
    // nothing but a press of Yes counts as consent.
    switch (box.exec()) {
    case QMessageBox::Yes:
        return Answer::Yes;
    case QMessageBox::No:
        return Answer::No;
    case QMessageBox::Cancel:
        return Answer::Cancel;
    default:
        return buttons == MsgButtons::YesNo ? Answer::No : Answer::Ok;
    }
}

QString Desktop::chooseFolder(QWidget* parent, const QString& title, const QString& start)
{
    return QFileDialog::getExistingDirectory(parent, title, start, QFileDialog::ShowDirsOnly);
}

QString Desktop::saveFileName(QWidget* parent, const QString& filter, const QString& suffix)
{
    QFileDialog dialog(parent);
    // Save mode brings Qt's question before an existing file is replaced, and AnyFile accepts the
    // name of a file that does not exist yet.
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(filter);
    dialog.setDefaultSuffix(suffix);
    // The dialog's result is checked first, since a cancelled dialog can still report a selection.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().front();
}

QString Desktop::openFileName(QWidget* parent, const QString& title, const QString& filter)
{
    return QFileDialog::getOpenFileName(parent, title, QString(), filter);
}

void Desktop::openFolder(const QString& path)
{
    // On Windows the path may hold backslashes, which become forward slashes before the file URL
    // is built.
    QDesktopServices::openUrl(QUrl::fromLocalFile(QDir::fromNativeSeparators(path)));
}

void Desktop::openUrl(const QString& url)
{
    // An address typed without a scheme gets one here, which the plain QUrl constructor would not
    // add.
    QDesktopServices::openUrl(QUrl::fromUserInput(url));
}

QString Desktop::clipboardText()
{
    const QClipboard* clipboard = QApplication::clipboard();
    return clipboard ? clipboard->text() : QString();
}

int Desktop::openLogin(QWidget*, const QString&)
{
    return 0;
}

void Desktop::openLoginWindow(QWidget*, const QString&) {}

void Desktop::exitProgram(int code)
{
    // This only tells the event loop to end; control returns to the caller, and the code after the
    // call still runs.
    QCoreApplication::exit(code);
}

} // namespace corvina::gui
