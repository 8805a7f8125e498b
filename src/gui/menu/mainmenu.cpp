/*
 * Builds the menu bar from constant tables and turns each choice into a signal. The constructor
 * runs the rows through addItem, which stores the command number in the action and files the
 * action under it in m_actions, so refresh, setLoginEnabled and action find it again by number. A
 * popup about to open calls refresh, which copies one state snapshot into the check marks. A
 * chosen item arrives in onTriggered, which reads the number back and emits the matching signal.
 * The lookups in refresh and setLoginEnabled do not test for null, so the items they name must be
 * built first.
 */
#include "gui/menu/mainmenu.h"

#include "gui/menu/menucommands.h"
#include "gui/menu/menutargets.h"
#include "gui/menu/optiontoggle.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QMenuBar>

#include <span>

namespace corvina::gui {

namespace {

struct Item {
    MenuCommand command; // kSeparator for a separator
    // Zero-terminated, since QString::fromUtf16 is called without a length; null in separator
    // rows, so the command is tested before the text is read.
    const char16_t* text;
};

// The value -1 keeps separators apart from cmd::kNone, which is the key of the blank item.
inline constexpr MenuCommand kSeparator = static_cast<MenuCommand>(-1);

constexpr Item kSettingsItems[] = {
    {cmd::kDownloadParams, u"下载参数设置"},
    {cmd::kFileNameSettings, u"文件名设置"},
    {cmd::kNetwork, u"网络"},
    {kSeparator, nullptr},
    {cmd::kListOnly, u"只生成迅雷下载列表"},
    {cmd::kWriteNames, u"生成图片原始名文件"},
    {kSeparator, nullptr},
    {cmd::kFixOrder, u"修正图片顺序"},
    {cmd::kFixFormats, u"修正图片格式"},
    {cmd::kSkipPrevious, u"不下载以前下载过的图片"},
    {cmd::kOpenFolder, u"下载完成后打开保存路径"},
    {kSeparator, nullptr},
    {cmd::kShopMainOnly, u"只下载淘宝宝贝主图"},
    {cmd::kShopDescOnly, u"只下载宝贝描述里的图片"},
    {cmd::kLargePictures, u"又拍相册下载大图（不勾选为下载原图，下载原图速度更慢）"},
    {kSeparator, nullptr},
    {cmd::kMissingOnly, u"只下载缺少的图片"},
};

constexpr Item kImportExportItems[] = {
    {cmd::kImportList, u"导入下载文件并开始下载"},
    {kSeparator, nullptr},
    {cmd::kExportList, u"导出下载文件"},
    {cmd::kExportThunder, u"导出迅雷下载列表"},
};

constexpr Item kHelperItems[] = {
    {cmd::kFileTools, u"文件处理"},
    {cmd::kWatchList, u"关注列表"},
};

constexpr Item kHelpItems[] = {
    {cmd::kUsage, u"使用说明"}, {cmd::kConsult, u"软件咨询"}, {cmd::kFeedback, u"问题反馈"},
    {kSeparator, nullptr},      {cmd::kAbout, u"版本信息"},
};

// The choices of the sub-menu after "只下载缺少的图片".
struct DuplicateItem {
    MenuCommand command;
    DuplicateMode mode;
    const char16_t* text;
};
// Read when the sub-menu is built, when its marks are set and when a choice is reported. A new row
// also needs its case label in onTriggered, or the choice ends in the default branch and no signal
// goes out.
constexpr DuplicateItem kDuplicateItems[] = {
    {cmd::kDuplicatesSave, DuplicateMode::Save, u"照常保存"},
    {cmd::kDuplicatesSkip, DuplicateMode::Skip, u"不保存，记为已保存图片的副本"},
    {cmd::kDuplicatesLink, DuplicateMode::Link, u"建立指向已保存图片的硬链接"},
};
const QString kDuplicatesMenuText = QStringLiteral("与已保存的图片相同时");

// The bar's grayed placeholder between the helper and help popups.
const QString kBlankItemText = QStringLiteral("        ");

bool isLoginCommand(MenuCommand command)
{
    for (const LoginItem& item : LoginItems()) {
        if (item.command == command)
            return true;
    }
    return false;
}

} // namespace

MainMenu::MainMenu(QMenuBar* bar, StateSource state) : QObject(bar), m_bar(bar), m_state(std::move(state))
{
    const auto fill = [this](QMenu* popup, std::span<const Item> items) {
        for (const Item& item : items) {
            if (item.command == kSeparator)
                popup->addSeparator();
            else
                addItem(popup, item.command, QString::fromUtf16(item.text));
        }
    };

    QMenu* login = addPopup(QStringLiteral("<登录>"), "loginMenu");
    for (const LoginItem& item : LoginItems())
        addItem(login, item.command, QString::fromUtf16(item.text));
    // Must follow the loop above, because setLoginEnabled looks the actions up in m_actions.
    setLoginEnabled(false);

    QMenu* settings = addPopup(QStringLiteral("<设置>"), "settingsMenu");
    fill(settings, kSettingsItems);
    // Added to the settings popup directly and so not part of m_popups. Were it connected below as
    // well, one click would reach onTriggered twice. Its marks are set when the settings popup
    // opens.
    QMenu* duplicates = settings->addMenu(kDuplicatesMenuText);
    duplicates->setObjectName(QStringLiteral("duplicatesMenu"));
    duplicates->setAccessibleName(kDuplicatesMenuText);
    auto* choices = new QActionGroup(duplicates);
    choices->setExclusive(true);
    for (const DuplicateItem& item : kDuplicateItems) {
        QAction* action = addItem(duplicates, item.command, QString::fromUtf16(item.text));
        // addItem makes only option items and kMissingOnly checkable, so these are switched on
        // here; without it setChecked would have no effect on them.
        action->setCheckable(true);
        choices->addAction(action);
    }
    // The sub-menu's choices come through the settings popup's triggered
    // signal (a QMenu passes on its sub-menus' actions).
    addItem(settings, cmd::kRepairChanged, QStringLiteral("重新下载已修改的图片"));

    QMenu* importExport = addPopup(QStringLiteral("<导入/导出>"), "importExportMenu");
    fill(importExport, kImportExportItems);
    // Disabling the popup's own action grays its title in the bar, so the popup cannot be opened
    // from there.
    importExport->menuAction()->setEnabled(false);

    fill(addPopup(QStringLiteral("<辅助功能>"), "helperMenu"), kHelperItems);

    QAction* blank = m_bar->addAction(kBlankItemText);
    blank->setObjectName(QStringLiteral("m0"));
    blank->setData(CommandNumber(cmd::kNone));
    blank->setEnabled(false);
    m_actions.insert(CommandNumber(cmd::kNone), blank);

    fill(addPopup(QStringLiteral("<帮助>"), "helpMenu"), kHelpItems);

    for (QMenu* popup : m_popups) {
        connect(popup, &QMenu::aboutToShow, this, &MainMenu::refresh);
        connect(popup, &QMenu::triggered, this, &MainMenu::onTriggered);
    }

    // Keyboard path to the menu bar on every style: F10 opens the first
    // popup; the arrow keys then move through the bar.
    if (QWidget* window = m_bar->parentWidget()) {
        auto* openBar = new QAction(this);
        openBar->setShortcut(Qt::Key_F10);
        openBar->setShortcutContext(Qt::WindowShortcut);
        // A shortcut works only through a widget that holds the action. This one stays out of
        // m_actions, so refresh never touches it.
        window->addAction(openBar);
        connect(openBar, &QAction::triggered, this, [this] {
            m_bar->setFocus(Qt::ShortcutFocusReason);
            m_bar->setActiveAction(m_popups.front()->menuAction());
        });
    }
}

QMenu* MainMenu::addPopup(const QString& title, const char* name)
{
    QMenu* popup = m_bar->addMenu(title);
    popup->setObjectName(QString::fromLatin1(name));
    popup->setAccessibleName(title);
    // The order of the calls is the order popups() returns, and the first popup is the one F10
    // opens.
    m_popups.append(popup);
    return popup;
}

QAction* MainMenu::addItem(QMenu* popup, MenuCommand command, const QString& text)
{
    QAction* item = popup->addAction(text);
    item->setObjectName(QStringLiteral("m%1").arg(CommandNumber(command)));
    item->setData(CommandNumber(command));
    item->setCheckable(OptionOf(command).has_value() || command == cmd::kMissingOnly);
    // The hash keeps one action per number: a second item with the same command would replace the
    // first here, and refresh would no longer reach the older one.
    m_actions.insert(CommandNumber(command), item);
    return item;
}

QAction* MainMenu::action(MenuCommand command) const
{
    return m_actions.value(CommandNumber(command), nullptr);
}

// With an empty state source the marks stay as they are. Setting a mark emits toggled but not
// triggered, so a refresh never comes back through onTriggered.
void MainMenu::refresh()
{
    if (!m_state)
        return;
    const MenuState state = m_state();
    m_actions.value(CommandNumber(cmd::kMissingOnly))->setChecked(state.missingOnly);
    // With Skip stored, the Skip row compares true and the Save and Link rows false, so exactly
    // one mark is set.
    for (const DuplicateItem& item : kDuplicateItems)
        m_actions.value(CommandNumber(item.command))->setChecked(state.duplicates == item.mode);
    // Walks every action, the blank one included; commands without an option bit are passed over
    // and keep their enabled state.
    for (auto it = m_actions.cbegin(); it != m_actions.cend(); ++it) {
        const std::optional<Option> option = OptionOf(static_cast<MenuCommand>(it.key()));
        if (!option)
            continue;
        it.value()->setChecked(state.options.testFlag(*option));
        it.value()->setEnabled(OptionEnabledAtSite(static_cast<MenuCommand>(it.key()), state.site));
    }
}

void MainMenu::setLoginEnabled(bool enabled)
{
    for (const LoginItem& item : LoginItems())
        m_actions.value(CommandNumber(item.command))->setEnabled(enabled);
}

void MainMenu::onTriggered(QAction* action)
{
    const auto command = static_cast<MenuCommand>(action->data().toInt());
    if (OptionOf(command).has_value()) {
        // A directly connected slot finishes before the next statement, so refresh reads the state
        // it stored. If an unchecked item is clicked and the slot stores nothing, refresh takes
        // the mark off again.
        Q_EMIT optionToggled(command);
        // Qt flipped the check mark on its own; show what was stored.
        refresh();
        return;
    }
    switch (command) {
    case cmd::kMissingOnly:
        Q_EMIT missingOnlyToggled();
        refresh();
        return;
    case cmd::kDuplicatesSave:
    case cmd::kDuplicatesSkip:
    case cmd::kDuplicatesLink:
        // Translates the command into its mode through the table, so the receiver needs no
        // knowledge of the command numbers.
        for (const DuplicateItem& item : kDuplicateItems)
            if (item.command == command)
                Q_EMIT duplicatesChosen(item.mode);
        refresh();
        return;
    case cmd::kRepairChanged:
        Q_EMIT repairRequested();
        return;
    case cmd::kDownloadParams:
        Q_EMIT downloadParamsRequested();
        return;
    case cmd::kFileNameSettings:
        Q_EMIT fileNameSettingsRequested();
        return;
    case cmd::kNetwork:
        Q_EMIT networkRequested();
        return;
    // These share one signal and pass the command along, as the receiver has to tell them apart;
    // kFileTools sits in the helper popup but takes the same path.
    case cmd::kUsage:
    case cmd::kConsult:
    case cmd::kFeedback:
    case cmd::kFileTools:
        Q_EMIT helpRequested(command);
        return;
    case cmd::kAbout:
        Q_EMIT aboutRequested();
        return;
    case cmd::kWatchList:
        Q_EMIT watchListRequested();
        return;
    default:
        // Login commands come from the LoginItems table and have no case labels, so a new row
        // there is reported without a change here. Any other number is ignored.
        if (isLoginCommand(command))
            Q_EMIT loginRequested(command);
        return;
    }
}

} // namespace corvina::gui
