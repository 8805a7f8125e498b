#pragma once

// What the window asks of the desktop: message boxes, the folder browser,
// opening folders and web pages, the clipboard. The window goes through
// this class only, so tests replace it with one that records and answers.

#include "state/userinterface.h"

#include <QString>

class QWidget;

namespace corvina {
class Services;
}

namespace corvina::gui {

class Desktop {
public:
    virtual ~Desktop() = default;

    // A modal message box; returns the button pressed.
    virtual Answer messageBox(QWidget* parent, const QString& text, const QString& caption, MsgButtons buttons);
    // The folder browser; an empty text when cancelled or when the pick has
    // no file system path.
    virtual QString chooseFolder(QWidget* parent, const QString& title, const QString& start);
    // The save-file dialog: filter is one entry ("text(*.ext)"), suffix
    // the extension a name typed without one gets (the window adds it too,
    // for dialogs that do not). An existing file is chosen only after the
    // person confirmed its replacement. The chosen path, or an empty text
    // when cancelled.
    virtual QString saveFileName(QWidget* parent, const QString& filter, const QString& suffix);
    // The open-file dialog for one existing file: filter as for
    // saveFileName. The chosen path, or an empty text when cancelled.
    virtual QString openFileName(QWidget* parent, const QString& title, const QString& filter);
    // Shows a folder in the desktop's file browser.
    virtual void openFolder(const QString& path);
    // Opens a web page (or a local page) in the desktop's browser.
    virtual void openUrl(const QString& url);
    // The clipboard's text; empty when it holds none.
    virtual QString clipboardText();
    // Ends the whole program with this exit code (the update path).
    virtual void exitProgram(int code);
    // Whether this desktop has the login browser.
    virtual bool canLogin() const { return false; }
    // Opens the login browser modally on an address and returns when it
    // was closed (the dialog's result). Without a browser: 0 at once.
    virtual int openLogin(QWidget* parent, const QString& url);
    // Opens (or replaces) the one modeless login window on an address.
    virtual void openLoginWindow(QWidget* parent, const QString& url);
    // The window's services, handed over once by the window that owns both
    // (and outlives this use); a login that reads the program settings,
    // the service hosts or the cookie jar takes them there.
    virtual void attach(Services& services) { (void)services; }
};

} // namespace corvina::gui
