#pragma once

// The application icon (window, task bar, minimised window): two photo
// prints with a bird in flight. Drawn by tools/icon/make_icon.py.

#include <QIcon>

namespace corvina::gui {

QIcon applicationIcon();

} // namespace corvina::gui
