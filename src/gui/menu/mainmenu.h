#pragma once

// The folder src/gui/menu: the menu bar (here), its commands
// (menucommands.h), what each login and help item opens (menutargets.h) and
// the option bits the check items toggle (optiontoggle.h).
//
// The main window's menu bar: login items, the option check items with the
// two settings dialogs, the grayed import/export popup, the helper and help
// items. The menu owns no settings. Each time a popup opens it asks the
// window for the current site index and that site's Options and shows them
// as check marks and grayed items; every choice is reported by a signal and
// the window does the work (flip the bit and save, open a dialog, ...).

#include "gui/menu/menucommands.h"
#include "settings/programsettings.h"
#include "settings/siteoptions.h"

#include <QHash>
#include <QList>
#include <QObject>

#include <functional>

class QAction;
class QMenu;
class QMenuBar;

namespace corvina::gui {

// What the option items show: the site index and that site's Options, and
// the program's own choices "只下载缺少的图片" and what becomes of a picture
// already saved.
struct MenuState {
    int site = 0;
    Options options;
    bool missingOnly = false;
    DuplicateMode duplicates = DuplicateMode::Save;
};

class MainMenu final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MainMenu)
public:
    using StateSource = std::function<MenuState()>;

    // Fills bar (normally QMainWindow::menuBar()) and becomes its child.
    // state is asked each time a popup is about to show; it runs on the UI
    // thread.
    MainMenu(QMenuBar* bar, StateSource state);

    // The action of a command number (nullptr for an unknown number); the
    // grayed blank item of the bar is command 0.
    QAction* action(MenuCommand command) const;
    // The popups in bar order: "<登录>", "<设置>", "<导入/导出>",
    // "<辅助功能>", "<帮助>".
    QList<QMenu*> popups() const { return m_popups; }

    // Sets the check marks and grayed states from the state source now
    // (the popups also do it each time they open).
    void refresh();
    // The login items are grayed until the login window can be opened.
    void setLoginEnabled(bool enabled);

Q_SIGNALS:
    // An option item was chosen. The window replaces the current site's
    // Options with ToggledOptions(options, command) and saves the settings file
    // at once; the check marks are read back from the state source.
    void optionToggled(MenuCommand command);
    // "只下载缺少的图片" was chosen: the window flips the choice and saves it.
    void missingOnlyToggled();
    // "重新下载已修改的图片": the selected albums' changed files downloaded again.
    void repairRequested();
    // One of the choices of "与已保存的图片相同时": the window keeps and saves it.
    void duplicatesChosen(corvina::DuplicateMode mode);
    void downloadParamsRequested();   // "下载参数设置"
    void fileNameSettingsRequested(); // "文件名设置"
    void networkRequested();          // "网络"
    // A login item: open the login window at LoginStartAddress(command, ...).
    void loginRequested(MenuCommand command);
    // "使用说明", "软件咨询", "问题反馈" or "文件处理": open
    // HelpPageAddress(pages, command) in the desktop's browser.
    void helpRequested(MenuCommand command);
    void aboutRequested();     // "版本信息"
    void watchListRequested(); // "关注列表"

private:
    QMenu* addPopup(const QString& title, const char* name);
    QAction* addItem(QMenu* popup, MenuCommand command, const QString& text);
    void onTriggered(QAction* action);

    QMenuBar* m_bar;
    StateSource m_state;
    QList<QMenu*> m_popups;
    QHash<int, QAction*> m_actions;
};

} // namespace corvina::gui
