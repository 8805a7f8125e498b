#pragma once

// The folder src/gui/dialogs: the window's dialogs (about, album search,
// download parameters, file name settings) and how they show a message
// (here).
//
// How the settings dialogs show their plain OK message boxes. The window
// passes its own (through its desktop seam); tests pass one that records
// the texts, so no test opens a real box.

#include <QString>

#include <functional>

class QWidget;

namespace corvina::gui {

using ShowMessage = std::function<void(QWidget* parent, const QString& text)>;

// A modal QMessageBox with an OK button and the application's name as its
// caption.
ShowMessage DefaultShowMessage();

} // namespace corvina::gui
