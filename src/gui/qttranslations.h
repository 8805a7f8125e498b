#pragma once

// Qt's own texts in Chinese: the standard buttons of message boxes ("是",
// "否", "确定", "取消"), the file and folder dialogs, the context menus of
// text fields and of the login browser. The whole interface is Chinese, so
// Qt's Simplified Chinese catalogues are loaded whatever the system's
// locale says.

namespace corvina::gui {

// Installs Qt's zh_CN catalogues (Qt's base texts and, where present, those
// of the embedded browser) into the running application. Needs a
// QCoreApplication. False when the base catalogue cannot be found (Debian:
// package qt6-translations-l10n); Qt's texts then stay English.
bool installQtTranslations();

} // namespace corvina::gui
