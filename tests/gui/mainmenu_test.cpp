// The menu bar: items in order, check marks from the stored option bits,
// toggles written to the settings file, grayed items, the signals of the
// other commands and where the login and help items lead.

#include "gui/dialogs/aboutdialog.h"
#include "gui/menu/mainmenu.h"
#include "gui/menu/menucommands.h"
#include "gui/menu/menutargets.h"
#include "gui/menu/optiontoggle.h"
#include "gui/screenshot.h"
#include "settings/extensionsettings.h"
#include "settings/helppages.h"
#include "settings/settingsstore.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace corvina;
using namespace corvina::gui;

namespace {

// Both markers are negative so that they cannot be taken for a command in the tables below, whose
// numbers start at 32772. They stand for entries of a popup that carry no command number to
// compare.
constexpr int kSep = -1;
constexpr int kDuplicatesSub = -2; // the sub-menu "与已保存的图片相同时"

// The tables of this test name commands by their numbers, as the menu's
// object names do.
MenuCommand Cmd(int number)
{
    return static_cast<MenuCommand>(number);
}
// The same name for a value that is already a command, so that callers can write Cmd(...) around a
// table number and a cmd:: constant alike.
MenuCommand Cmd(MenuCommand command)
{
    return command;
}

// Whether a command's item shows a check mark for these options.
bool Shows(Options options, int command)
{
    // A command without an option bit gives an empty optional, and the answer is then false
    // whatever the flags are. With flags 0x0070, for example, 32808 (bit 0x0020) shows a mark and
    // 32800 (bit 0x0001) does not.
    const std::optional<Option> option = OptionOf(Cmd(command));
    return option && options.testFlag(*option);
}

// What the window does with the menu: it owns the settings, hands the
// current site's options to the menu, flips the option on a toggle and
// saves (when it was given a settings file).
struct WindowStandIn {
    // Members are destroyed in reverse order, so their sequence matters: the window goes before
    // the settings that the menu's callbacks read, and the scratch folder goes last, after the
    // store whose file may lie in it.
    QTemporaryDir scratch;
    std::unique_ptr<SettingsStore> settings;
    // The callbacks read this at each call. A test may therefore change it after construction, but
    // the items follow only once the menu asks for its state again, for example through
    // showPopupOf().
    int site = kCurrentSite;
    bool missingOnly = false;
    DuplicateMode duplicates = DuplicateMode::Save;
    // Empty means that toggles stay in memory. The test in the toggle handler looks at this field,
    // not at the path the store was given.
    QString path;
    QMainWindow window;
    MainMenu* menu = nullptr;

    explicit WindowStandIn(QString settingsPath = {}) : path(std::move(settingsPath))
    {
        settings =
            std::make_unique<SettingsStore>(path.isEmpty() ? scratch.filePath(QStringLiteral("soft.dat")) : path);
        // The menu keeps no copy of the state handed over here; it gets a function that builds a
        // MenuState from the current fields. The function captures this, so the object must stay
        // where it was built. The QMainWindow member already rules out copying and moving it.
        menu = new MainMenu(window.menuBar(), [this] {
            return MenuState{site, settings->options(site), missingOnly, duplicates};
        });
        // The menu reports a choice and the window's side changes the value. Using the menu as the
        // context object ends these connections when the menu is destroyed.
        QObject::connect(menu, &MainMenu::missingOnlyToggled, menu, [this] { missingOnly = !missingOnly; });
        QObject::connect(menu, &MainMenu::duplicatesChosen, menu, [this](DuplicateMode mode) { duplicates = mode; });
        QObject::connect(menu, &MainMenu::optionToggled, menu, [this](MenuCommand command) {
            // value() throws when ToggledOptions() has no result, so this handler relies on
            // optionToggled being sent for option items alone. With 0x0041 stored, choosing 32808
            // stores 0x0061.
            settings->setOptions(site, ToggledOptions(settings->options(site), Cmd(command)).value());
            if (!path.isEmpty())
                settings->save();
        });
    }

    // Opens (the signal of) the popup that holds the command.
    void showPopupOf(MenuCommand command)
    {
        // The popup is found by looking for the action's pointer in its list. Sending aboutToShow
        // by hand lets the menu bring its items up to date without a popup on the screen. popups()
        // holds the five of the bar, so a command of the duplicates sub-menu triggers nothing
        // here.
        QAction* action = menu->action(Cmd(command));
        for (QMenu* popup : menu->popups()) {
            if (popup->actions().contains(action))
                Q_EMIT popup->aboutToShow();
        }
    }
};

// Gives the popup of the bar that directly holds the command's action, or null when none does, as
// for the three choices of the sub-menu. Callers that use the result at once must name a command
// that sits in one of the five popups.
QMenu* popupOf(const MainMenu& menu, MenuCommand command)
{
    for (QMenu* popup : menu.popups()) {
        if (popup->actions().contains(menu.action(command)))
            return popup;
    }
    return nullptr;
}

} // namespace

// Each test that needs a menu builds its own WindowStandIn, so no option, site or window carries
// over from one test to the next. A slot ending in _data supplies the rows for the slot of the
// same name, which then runs once per row and reads its values with QFETCH.
class MainMenuTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void popupsItemsAndSeparatorsInOrder();
    void loginItemsAreDisabledUntilTheLoginWindowExists();
    void checkMarksShowTheStoredBits();
    void duplicatesChoiceIsOneOfThree();
    void toggles_data();
    void toggles();
    void menuTogglesAreSavedAndShownAfterRestart();
    void grayedItemsBySite_data();
    void grayedItemsBySite();
    void commandsEmitTheirSignals_data();
    void commandsEmitTheirSignals();
    void qzoneAccountAddress_data();
    void qzoneAccountAddress();
    void loginStartAddresses();
    void helpItemsOpenTheShippedPageSections();
    void aboutBoxShowsTheVersion();
    void f10OpensTheMenuBar();
    void screenshots();
};

void MainMenuTest::popupsItemsAndSeparatorsInOrder()
{
    WindowStandIn w;
    struct Popup {
        QString title;
        QList<int> commands;
    };
    const QList<Popup> expected{
        {QStringLiteral("<登录>"),
         {32781, 32782, 32789, 32790, 32791, 32792, 32793, 32794, 32803, 32813, 32815, 32795}},
        {QStringLiteral("<设置>"),
         {32778, 32779, 32905, kSep, 32802, 32804, kSep, 32799, 32800, 32774, 32812, kSep, 32808, 32814, 32776, kSep,
          32900, kDuplicatesSub, 32906}},
        {QStringLiteral("<导入/导出>"), {32811, kSep, 32809, 32810}},
        {QStringLiteral("<辅助功能>"), {32807, 32901}},
        {QStringLiteral("<帮助>"), {32806, 32773, 32772, kSep, 32775}},
    };

    // The bar: five popups with the grayed blank item before "<帮助>".
    const QList<QAction*> bar = w.window.menuBar()->actions();
    // Six entries for five popups: indexes 0 to 3 are the first four popups, 4 is the blank item
    // and 5 is the help popup.
    QCOMPARE(bar.size(), 6);
    QCOMPARE(bar[4]->objectName(), QStringLiteral("m0"));
    QVERIFY(!bar[4]->isEnabled());
    QVERIFY(bar[4]->text().trimmed().isEmpty());
    QVERIFY(!bar[4]->menu());

    const QList<QMenu*> popups = w.menu->popups();
    QCOMPARE(popups.size(), expected.size());
    for (int p = 0; p < expected.size(); ++p) {
        QCOMPARE(popups[p]->title(), expected[p].title);
        // Skips the blank item: popup 3 is compared with bar[3], but popup 4 with bar[5].
        QCOMPARE(bar[p < 4 ? p : 5], popups[p]->menuAction());
        const QList<QAction*> items = popups[p]->actions();
        // The sizes are compared before the loop because a failed QCOMPARE leaves the function;
        // past this line an index is valid in both lists.
        QCOMPARE(items.size(), expected[p].commands.size());
        for (int i = 0; i < items.size(); ++i) {
            const int command = expected[p].commands[i];
            if (command == kSep) {
                QVERIFY2(items[i]->isSeparator(), qPrintable(expected[p].title));
                continue;
            }
            if (command == kDuplicatesSub) {
                // The entry that opens the sub-menu is recognised by its menu, since its own
                // action has no command in the table.
                QMenu* sub = items[i]->menu();
                QVERIFY(sub);
                QCOMPARE(sub->title(), QStringLiteral("与已保存的图片相同时"));
                QCOMPARE(sub->accessibleName(), sub->title());
                const QList<QAction*> choices = sub->actions();
                QCOMPARE(choices.size(), 3);
                const QStringList texts{QStringLiteral("照常保存"), QStringLiteral("不保存，记为已保存图片的副本"),
                                        QStringLiteral("建立指向已保存图片的硬链接")};
                for (int k = 0; k < 3; ++k) {
                    // The three choices must have consecutive numbers, starting at
                    // kDuplicatesSave, in the order in which they are shown.
                    QCOMPARE(choices[k]->data().toInt(), CommandNumber(cmd::kDuplicatesSave) + k);
                    QCOMPARE(choices[k]->text(), texts[k]);
                    QVERIFY(choices[k]->isCheckable());
                }
                continue;
            }
            QCOMPARE(items[i]->data().toInt(), command);
            QCOMPARE(items[i]->objectName(), QStringLiteral("m%1").arg(command));
            QCOMPARE(w.menu->action(Cmd(command)), items[i]);
            // An item is checkable exactly when a stored option bit belongs to it, with
            // kMissingOnly as the one exception: its mark comes from the window's own state and
            // OptionOf() need not know it.
            QCOMPARE(items[i]->isCheckable(), OptionOf(Cmd(command)).has_value() || Cmd(command) == cmd::kMissingOnly);
        }
    }
    QVERIFY(!popups[2]->menuAction()->isEnabled()); // "<导入/导出>"

    // A few texts, exactly.
    QCOMPARE(w.menu->action(Cmd(32781))->text(), QStringLiteral("QQ空间/QQ群"));
    QCOMPARE(w.menu->action(Cmd(32792))->text(), QStringLiteral("又拍（下载器没弹窗提示你登录，就不要在这里登录）"));
    QCOMPARE(w.menu->action(Cmd(32776))->text(),
             QStringLiteral("又拍相册下载大图（不勾选为下载原图，下载原图速度更慢）"));
    QCOMPARE(w.menu->action(Cmd(32802))->text(), QStringLiteral("只生成迅雷下载列表"));
    QCOMPARE(w.menu->action(Cmd(32811))->text(), QStringLiteral("导入下载文件并开始下载"));
    QCOMPARE(w.menu->action(Cmd(32775))->text(), QStringLiteral("版本信息"));
}

void MainMenuTest::loginItemsAreDisabledUntilTheLoginWindowExists()
{
    WindowStandIn w;
    // The spy has to exist before the first trigger, as it records nothing that was sent earlier.
    // One spy serves both halves: its count must still be 0 after all the disabled items and 1
    // after the enabled one.
    QSignalSpy login(w.menu, &MainMenu::loginRequested);
    for (const LoginItem& item : LoginItems()) {
        QVERIFY(!w.menu->action(Cmd(item.command))->isEnabled());
        w.menu->action(Cmd(item.command))->trigger(); // a disabled action does not fire
    }
    QCOMPARE(login.count(), 0);

    w.menu->setLoginEnabled(true);
    w.menu->action(Cmd(cmd::kLoginNetEase))->trigger();
    QCOMPARE(login.count(), 1);
    QCOMPARE(login.at(0).at(0).value<MenuCommand>(), cmd::kLoginNetEase);
}

void MainMenuTest::checkMarksShowTheStoredBits()
{
    WindowStandIn w;
    // The nine items that mirror stored bits. 0x0155 and 0x00AA are complements within the low
    // nine bits, so between them these two values show each item once checked and once unchecked.
    const QList<int> options{32800, 32799, 32804, 32802, 32812, 32808, 32774, 32776, 32814};
    for (std::uint16_t flags :
         {std::uint16_t{0x0000}, std::uint16_t{0x0155}, std::uint16_t{0x00AA}, std::uint16_t{0xFFFF}}) {
        w.settings->setOptions(kCurrentSite, Options::fromInt(flags));
        // The operator ~ works on int, so the result is cut back to 16 bits: 0x0155 becomes
        // 0xFEAA. Every mark would come out wrong if the menu read this site instead of the
        // current one.
        w.settings->setOptions(7, Options::fromInt(std::uint16_t(~flags))); // another site's options are not shown
        // One signal is enough for the whole loop, because the nine items sit in the same popup as
        // kFixFormats.
        w.showPopupOf(Cmd(cmd::kFixFormats));
        for (int command : options)
            QCOMPARE(w.menu->action(Cmd(command))->isChecked(), Shows(Options::fromInt(flags), command));
    }

    // The program's own choice: checked from the window's state, flipped by the window.
    QAction* missing = w.menu->action(Cmd(cmd::kMissingOnly));
    QVERIFY(missing->isCheckable() && missing->isEnabled() && !missing->isChecked());
    missing->trigger();
    QVERIFY(w.missingOnly && missing->isChecked());
    missing->trigger();
    QVERIFY(!w.missingOnly && !missing->isChecked());
    // 0xFFFF is what the last round of the loop stored, so an unchanged value shows that the two
    // triggers above went to the window's state and not to a bit.
    QCOMPARE(w.settings->options(kCurrentSite).toInt(), 0xFFFFu); // no option changed
}

void MainMenuTest::duplicatesChoiceIsOneOfThree()
{
    WindowStandIn w;
    const MenuCommand commands[] = {cmd::kDuplicatesSave, cmd::kDuplicatesSkip, cmd::kDuplicatesLink};
    const DuplicateMode modes[] = {DuplicateMode::Save, DuplicateMode::Skip, DuplicateMode::Link};
    // The sub-menu is not among popups(), so its marks are brought up to date directly instead of
    // through showPopupOf().
    w.menu->refresh();
    QVERIFY(w.menu->action(Cmd(cmd::kDuplicatesSave))->isChecked());
    // Each choice reaches the window, and exactly its item is checked; a
    // second press of the checked one leaves it checked.
    for (int k : {2, 1, 1, 0}) {
        // The indexes run Link, Skip, Skip, Save. At the second Skip the item is already checked,
        // and a checkable action on its own would lose its mark when triggered.
        w.menu->action(Cmd(commands[k]))->trigger();
        QCOMPARE(w.duplicates, modes[k]);
        for (int j = 0; j < 3; ++j)
            QCOMPARE(w.menu->action(Cmd(commands[j]))->isChecked(), j == k);
    }
    QCOMPARE(w.missingOnly, false);
    // The choice is not one of the site's option bits, so the stored options must still be empty
    // after four changes.
    QCOMPARE(w.settings->options(kCurrentSite), Options());
}

void MainMenuTest::toggles_data()
{
    QTest::addColumn<int>("before");
    QTest::addColumn<int>("command");
    QTest::addColumn<int>("after");

    // Seven bits that change independently of the others. 0x0020 and 0x0100 are left out because
    // setting one clears the other; they have rows of their own further down.
    const std::pair<int, int> simple[] = {{32800, 0x0001}, {32799, 0x0002}, {32804, 0x0004}, {32802, 0x0008},
                                          {32812, 0x0010}, {32774, 0x0040}, {32776, 0x0080}};
    for (const auto& [command, bit] : simple) {
        // Two rows per bit, starting from nothing and from everything set. For 32812 they are 0 to
        // 0x0010 and 0xFFFF to 0xFFEF, so a toggle that disturbed another bit would show in the
        // second.
        QTest::addRow("%d sets", command) << 0 << command << bit;
        QTest::addRow("%d clears", command) << (0xFFFF) << command << (0xFFFF & ~bit);
    }
    // Options use bits 0 to 8. The seven above them have no item, yet a toggle must carry them
    // through unchanged.
    QTest::newRow("unused high bits kept") << 0xFE00 << 32800 << 0xFE01;
    QTest::newRow("32808 sets 0x20") << 0 << 32808 << 0x0020;
    QTest::newRow("32808 clears 0x100 when setting") << 0x0101 << 32808 << 0x0021;
    // Clearing is not symmetrical with setting: 0x0120 already holds 0x0020, so 32808 removes that
    // bit and leaves 0x0100 alone, although setting it would have removed 0x0100.
    QTest::newRow("32808 clears only 0x20") << 0x0120 << 32808 << 0x0100;
    QTest::newRow("32814 sets 0x100, clears 0x20") << 0x0020 << 32814 << 0x0100;
    QTest::newRow("32814 again clears 0x100") << 0x0100 << 32814 << 0x0000;
    QTest::newRow("32814 keeps other bits") << 0x00DF << 32814 << 0x01DF;
}

void MainMenuTest::toggles()
{
    QFETCH(int, before);
    QFETCH(int, command);
    QFETCH(int, after);
    const std::optional<Options> result = ToggledOptions(Options::fromInt(std::uint16_t(before)), Cmd(command));
    QVERIFY(result.has_value());
    QCOMPARE(int(result->toInt()), after);

    // Not an option item: no new value.
    QVERIFY(!ToggledOptions(Option::FixFormats, Cmd(cmd::kDownloadParams)).has_value());
    QVERIFY(!ToggledOptions(Option::FixFormats, Cmd(cmd::kNone)).has_value());
}

void MainMenuTest::menuTogglesAreSavedAndShownAfterRestart()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("soft.dat"));

    WindowStandIn w(path);
    // The site is changed before the first step because 32808 and 32814 are grayed elsewhere, and
    // a disabled action does not fire. At another site those steps would leave the bits as they
    // were.
    w.site = 11; // the shop items can be chosen here
    // Proves that the file can be written before the steps start, since the toggle handler does
    // not look at what save() returns.
    QVERIFY(w.settings->save());

    // Each step chooses an item through the menu; the file must hold the
    // expected bits of site 11 right after it.
    const std::pair<int, int> steps[] = {
        {32800, 0x0001}, {32774, 0x0041}, {32808, 0x0061}, {32814, 0x0141},
        {32814, 0x0041}, {32808, 0x0061}, {32800, 0x0060}, {32812, 0x0070},
    };
    // The steps build on each other: 0x0001, 0x0041 and 0x0061 add bits, then 32814 adds 0x0100
    // and drops 0x0020, giving 0x0141. Choosing it again gives 0x0041, and the last three lead
    // through 0x0061 and 0x0060 to 0x0070. A changed step shifts all the values after it,
    // including the marks expected after the restart.
    for (const auto& [command, expected] : steps) {
        w.showPopupOf(Cmd(command));
        w.menu->action(Cmd(command))->trigger();
        QCOMPARE(int(w.settings->options(11).toInt()), expected);
        QCOMPARE(w.menu->action(Cmd(command))->isChecked(), Shows(Options::fromInt(expected), command));

        // A fresh store for each step, so that the value compared comes from the file and not from
        // the memory of the window's own store.
        SettingsStore onDisk(path);
        onDisk.loadAndRewrite();
        QCOMPARE(int(onDisk.options(11).toInt()), expected);
    }

    // A restart: a new window loads the file and shows the same marks.
    WindowStandIn restarted(path);
    // The constructor does not load the file, so this must come before the popup is shown; so must
    // the choice of site 11, whose bits the steps changed.
    restarted.settings->loadAndRewrite();
    restarted.site = 11;
    restarted.showPopupOf(Cmd(cmd::kOpenFolder));
    for (int command : {32800, 32799, 32804, 32802, 32812, 32808, 32774, 32776, 32814})
        QCOMPARE(restarted.menu->action(Cmd(command))->isChecked(), Shows(Options::fromInt(0x0070), command));
}

void MainMenuTest::grayedItemsBySite_data()
{
    QTest::addColumn<int>("site");
    QTest::addColumn<bool>("largePictures"); // 32776
    QTest::addColumn<bool>("shop");          // 32808, 32814
    QTest::newRow("served site 2") << 2 << false << false;
    QTest::newRow("site 7") << 7 << true << false;
    QTest::newRow("site 11") << 11 << false << true;
    QTest::newRow("site 0") << 0 << false << false;
}

void MainMenuTest::grayedItemsBySite()
{
    QFETCH(int, site);
    QFETCH(bool, largePictures);
    QFETCH(bool, shop);
    WindowStandIn w;
    w.site = site;
    // The site was set first, because the enabled state is worked out when the popup is about to
    // show. The three items that depend on the site are all in this one popup.
    w.showPopupOf(Cmd(cmd::kLargePictures));
    QCOMPARE(w.menu->action(Cmd(32776))->isEnabled(), largePictures);
    QCOMPARE(w.menu->action(Cmd(32808))->isEnabled(), shop);
    QCOMPARE(w.menu->action(Cmd(32814))->isEnabled(), shop);
    for (int command : {32778, 32779, 32905, 32802, 32804, 32799, 32800, 32774, 32812})
        QVERIFY(w.menu->action(Cmd(command))->isEnabled());
    QVERIFY(!popupOf(*w.menu, Cmd(32811))->menuAction()->isEnabled());
}

void MainMenuTest::commandsEmitTheirSignals_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<QString>("signal");
    QTest::newRow("download parameters") << 32778 << QStringLiteral("downloadParams");
    QTest::newRow("file names") << 32779 << QStringLiteral("fileNames");
    QTest::newRow("network") << 32905 << QStringLiteral("network");
    QTest::newRow("usage") << 32806 << QStringLiteral("help");
    QTest::newRow("consult") << 32773 << QStringLiteral("help");
    QTest::newRow("feedback") << 32772 << QStringLiteral("help");
    QTest::newRow("file tools") << 32807 << QStringLiteral("help");
    QTest::newRow("about") << 32775 << QStringLiteral("about");
    QTest::newRow("watch list") << 32901 << QStringLiteral("watch");
    QTest::newRow("repair") << 32906 << QStringLiteral("repair");
    QTest::newRow("option") << 32802 << QStringLiteral("option");
    // An empty signal name matches none of the comparisons, so all the spies are expected to stay
    // at 0.
    QTest::newRow("import does nothing") << 32811 << QString();
    QTest::newRow("export does nothing") << 32810 << QString();
}

void MainMenuTest::commandsEmitTheirSignals()
{
    QFETCH(int, command);
    QFETCH(QString, signal);
    WindowStandIn w;
    // All the spies are attached for each row, so the test sees not just the expected signal but
    // also a second one sent by mistake.
    QSignalSpy downloadParams(w.menu, &MainMenu::downloadParamsRequested);
    QSignalSpy fileNames(w.menu, &MainMenu::fileNameSettingsRequested);
    QSignalSpy help(w.menu, &MainMenu::helpRequested);
    QSignalSpy about(w.menu, &MainMenu::aboutRequested);
    QSignalSpy option(w.menu, &MainMenu::optionToggled);
    QSignalSpy login(w.menu, &MainMenu::loginRequested);
    QSignalSpy watch(w.menu, &MainMenu::watchListRequested);
    QSignalSpy network(w.menu, &MainMenu::networkRequested);
    QSignalSpy repair(w.menu, &MainMenu::repairRequested);

    w.menu->action(Cmd(command))->trigger();

    QCOMPARE(downloadParams.count(), signal == QStringLiteral("downloadParams") ? 1 : 0);
    QCOMPARE(fileNames.count(), signal == QStringLiteral("fileNames") ? 1 : 0);
    QCOMPARE(about.count(), signal == QStringLiteral("about") ? 1 : 0);
    QCOMPARE(help.count(), signal == QStringLiteral("help") ? 1 : 0);
    QCOMPARE(option.count(), signal == QStringLiteral("option") ? 1 : 0);
    QCOMPARE(watch.count(), signal == QStringLiteral("watch") ? 1 : 0);
    QCOMPARE(network.count(), signal == QStringLiteral("network") ? 1 : 0);
    QCOMPARE(repair.count(), signal == QStringLiteral("repair") ? 1 : 0);
    QCOMPARE(login.count(), 0);
    // Four commands share helpRequested and differ by its argument alone, so the argument must be
    // the number of the item that was chosen.
    if (help.count())
        QCOMPARE(help.at(0).at(0).toInt(), command);
    if (option.count())
        QCOMPARE(option.at(0).at(0).toInt(), command);
}

void MainMenuTest::qzoneAccountAddress_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("subKind");
    QTest::addColumn<QString>("expected");
    // The base address by itself is the expected fallback. The number is appended when the trimmed
    // field has digits alone and the sub-kind is 0; a letter, an address, an empty field or
    // sub-kind -1 gives the base.
    const QString base = QString::fromLatin1(kQzoneHomeBase);
    QTest::newRow("account number") << QStringLiteral("12345") << 0 << base + QStringLiteral("12345");
    QTest::newRow("trimmed") << QStringLiteral("  12345 ") << 0 << base + QStringLiteral("12345");
    QTest::newRow("with a letter") << QStringLiteral("12345a") << 0 << base;
    QTest::newRow("other sub-kind") << QStringLiteral("12345") << 1 << base;
    QTest::newRow("no selection") << QStringLiteral("12345") << -1 << base;
    QTest::newRow("an address") << QStringLiteral("http://photo.163.com/abc") << 0 << base;
    QTest::newRow("empty") << QString() << 0 << base;
}

void MainMenuTest::qzoneAccountAddress()
{
    QFETCH(QString, field);
    QFETCH(int, subKind);
    QFETCH(QString, expected);
    QCOMPARE(LoginStartAddress(cmd::kLoginQzone, ServiceHosts{}, field, subKind), expected);
}

void MainMenuTest::loginStartAddresses()
{
    ServiceHosts hosts;
    hosts.loginPage = QStringLiteral("http://login.localhost:8080/");
    hosts.mainHost = QStringLiteral("photo.localhost:8080");
    // The two items use different fields of the hosts: one returns the login page as it stands,
    // the other builds an address from the bare main host by adding the scheme and a closing
    // slash.
    QCOMPARE(LoginStartAddress(cmd::kLoginNetEase, hosts, {}, 0), hosts.loginPage);
    QCOMPARE(LoginStartAddress(cmd::kLoginCustom, hosts, {}, 0), QStringLiteral("http://photo.localhost:8080/"));
    for (const LoginItem& item : LoginItems()) {
        const QString address = LoginStartAddress(item.command, hosts, QStringLiteral("123"), 0);
        QVERIFY2(address.startsWith(QStringLiteral("http")), qPrintable(QString::fromUtf16(item.text)));
    }
    // A command that is not a login item yields an empty string rather than some default page.
    QVERIFY(LoginStartAddress(cmd::kAbout, hosts, {}, 0).isEmpty());
}

void MainMenuTest::helpItemsOpenTheShippedPageSections()
{
    // The page is copied beside the programs at build time.
    const QString local = LocalUsagePage(QStringLiteral(CORVINA_BINARY_DIR "/bin"));
    QVERIFY2(!local.isEmpty(), "help/index.html is missing beside the programs");

    QTemporaryDir noIni;
    // An empty folder is passed for the settings, so the addresses expected below all come from
    // the local page.
    const HelpPages pages = LoadHelpPages(noIni.path(), local);
    WindowStandIn w;
    QStringList opened;
    QObject::connect(w.menu, &MainMenu::helpRequested, w.menu,
                     [&](MenuCommand command) { opened.append(HelpPageAddress(pages, Cmd(command))); });
    // The order of this list is the order of the addresses compared next. Usage opens the page
    // itself, the other three a section of it.
    for (MenuCommand command : {cmd::kUsage, cmd::kConsult, cmd::kFeedback, cmd::kFileTools})
        w.menu->action(Cmd(command))->trigger();
    QCOMPARE(opened, (QStringList{local, local + QStringLiteral("#consult"), local + QStringLiteral("#feedback"),
                                  local + QStringLiteral("#files")}));

    // Each section the items open exists in the page.
    QFile page(QStringLiteral(CORVINA_SOURCE_DIR "/docs/help/index.html"));
    QVERIFY(page.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(page.readAll());
    for (const char* id : {"consult", "feedback", "files"})
        QVERIFY2(html.contains(QStringLiteral("id=\"%1\"").arg(QLatin1String(id))), id);
}

void MainMenuTest::aboutBoxShowsTheVersion()
{
    AboutDialog about;
    auto* version = about.findChild<QLabel*>(QStringLiteral("c1014"));
    auto* text = about.findChild<QLabel*>(QStringLiteral("c1015"));
    // The labels are looked up by object name, which gives null after a renaming; the check stops
    // the test before either pointer is used.
    QVERIFY(version && text);
    QCOMPARE(version->text(), QStringLiteral("版本号：14.07.08.01"));
    QVERIFY(!text->text().isEmpty());
    // open() returns at once, where exec() would wait inside its own loop and the key press would
    // not be reached.
    about.open();
    QTest::keyClick(&about, Qt::Key_Escape);
    QCOMPARE(about.result(), int(QDialog::Rejected));
    corvina::test::saveScreenshot(&about, QStringLiteral("about"));
}

void MainMenuTest::f10OpensTheMenuBar()
{
    WindowStandIn w;
    w.window.show();
    // The key goes to a real window, so the test waits until it is on the screen; before the key
    // no entry of the bar may be active, or the result would prove nothing.
    QVERIFY(QTest::qWaitForWindowExposed(&w.window));
    QVERIFY(!w.window.menuBar()->activeAction());
    QTest::keyClick(&w.window, Qt::Key_F10);
    QCOMPARE(w.window.menuBar()->activeAction(), w.menu->popups().front()->menuAction());
}

void MainMenuTest::screenshots()
{
    WindowStandIn w;
    w.settings->setOptions(kCurrentSite, Option::FixOrder | Option::SkipPrevious);
    w.window.resize(700, 200);
    w.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w.window));
    corvina::test::saveScreenshot(w.window.menuBar(), QStringLiteral("menubar"));
    for (QMenu* popup : w.menu->popups()) {
        // popup() shows the menu without blocking. Each one is photographed and hidden before the
        // next is opened, as they all use the same position.
        popup->popup(w.window.mapToGlobal(QPoint(0, 30)));
        QVERIFY(QTest::qWaitForWindowExposed(popup));
        corvina::test::saveScreenshot(popup, popup->objectName());
        popup->hide();
    }
    // The sub-menu after "只下载缺少的图片", opened from its popup, with "link" chosen.
    w.duplicates = DuplicateMode::Link;
    QMenu* settings = w.menu->popups().at(1);
    settings->popup(w.window.mapToGlobal(QPoint(0, 30)));
    QVERIFY(QTest::qWaitForWindowExposed(settings));
    QMenu* duplicates = settings->findChild<QMenu*>(QStringLiteral("duplicatesMenu"));
    QVERIFY(duplicates);
    // The Right key opens the sub-menu of the active entry, so that entry has to be made active
    // first. The mark checked below reflects Link because the mode was changed before the settings
    // popup was opened.
    settings->setActiveAction(duplicates->menuAction());
    QTest::keyClick(settings, Qt::Key_Right); // the keyboard opens it too
    QVERIFY(QTest::qWaitForWindowExposed(duplicates));
    QVERIFY(w.menu->action(Cmd(cmd::kDuplicatesLink))->isChecked());
    corvina::test::saveScreenshot(duplicates, QStringLiteral("duplicatesMenu"));
    duplicates->hide();
    settings->hide();
}

// The class is declared in a .cpp file, so its generated moc code has to be included after it;
// without that the Q_OBJECT class would not link.
QTEST_MAIN(MainMenuTest)
#include "mainmenu_test.moc"
