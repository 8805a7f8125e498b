#pragma once

namespace corvina::gui {

// Prepares the process for Qt WebEngine; call in main() before the
// QApplication is constructed. Shares OpenGL contexts (WebEngine requires
// it) and, when running as root, turns Chromium's sandbox off unless
// QTWEBENGINE_CHROMIUM_FLAGS already says what to do: Chromium refuses to
// start sandboxed as root.
void prepareWebEngine();

} // namespace corvina::gui
