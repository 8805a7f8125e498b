#include "gui/mainwindow.h"

#include "gui/albumarea.h"
#include "gui/albumgrid/albumgridview.h"
#include "gui/announce.h"
#include "gui/appicon.h"
#include "gui/controls.h"
#include "gui/desktop.h"
#include "gui/dialogs/aboutdialog.h"
#include "gui/dialogs/downloadparamsdialog.h"
#include "gui/dialogs/filenamesettingsdialog.h"
#include "gui/dialogs/networkdialog.h"
#include "gui/filedropforwarder.h"
#include "gui/historycombobox.h"
#include "gui/linklabel.h"
#include "gui/loginproxy.h"
#include "gui/menu/mainmenu.h"
#include "gui/menu/menutargets.h"
#include "gui/menu/optiontoggle.h"
#include "gui/runpresenter.h"
#include "gui/splashwindow.h"
#include "gui/watch/watchwindow.h"
#include "gui/windowui.h"
#include "menu/menucommands.h"
#include "net/cookiejar.h"
#include "runs/downloadrun.h"
#include "runs/listrun.h"
#include "runs/loginlapse.h"
#include "runs/previewrun.h"
#include "service/sitedetection.h"
#include "settings/helppages.h"
#include "settings/programsettings.h"
#include "startup/programfolder.h"
#include "startup/startfolders.h"
#include "startup/startupsequencer.h"
#include "startup/updatecheck.h"
#include "state/albumledger.h"
#include "state/services.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdio>

namespace corvina::gui {

namespace {

const QString kTitle = QStringLiteral("Corvina 相册下载");
const QString kNotice = QStringLiteral("把相册主页网址粘贴到地址栏，点击“获取相册”，选中相册后点击“下载”。");
const QString kChooseFolderTitle = QStringLiteral("请选择文件保存目录：");
const QString kSubKinds[] = {QStringLiteral("QQ空间相册"), QStringLiteral("QQ群相册"), QStringLiteral("腾讯微博相册")};

// How often a step that waits for a run to end looks again.
constexpr int kIdleCheckMs = 20;

QPushButton* MakeButton(const QString& text, int number, QWidget* parent)
{
    auto* button = NameControl(new QPushButton(text, parent), number);
    button->setAccessibleName(text);
    button->setAutoDefault(false);
    return button;
}

QLabel* MakeText(const QString& text, int number, QWidget* parent)
{
    auto* label = NameControl(new QLabel(text, parent), number);
    label->setTextFormat(Qt::PlainText);
    return label;
}

LinkLabel* MakeLink(const QString& text, int number, QWidget* parent)
{
    return NameControl(new LinkLabel(text, parent), number);
}

} // namespace

MainWindow::MainWindow(const QString& appFolder, CookieJar& cookies, std::unique_ptr<Desktop> desktop, QWidget* parent)
    : QMainWindow(parent), m_desktop(desktop ? std::move(desktop) : std::make_unique<Desktop>())
{
    m_ui = std::make_unique<WindowUi>(*this, *this);
    m_services = std::make_unique<Services>(appFolder, cookies, m_ui.get());
    m_desktop->attach(*m_services);
    m_listRun = std::make_unique<ListRunController>(*m_services);
    m_downloadRun = std::make_unique<DownloadRunController>(*m_services);
    m_previewRun = std::make_unique<PreviewRunController>(*m_services);

    setWindowTitle(kTitle);
    setWindowIcon(applicationIcon());
    setAcceptDrops(true);
    buildControls();
    buildMenu();
    resize(942, 690);
}

MainWindow::~MainWindow()
{
    // The controllers join their threads; the UI object must outlive them,
    // and queued notifications that arrive after this point are dropped
    // because they are addressed to this window.
    m_ui->detach();
    // The watch window's run reports to m_ui and uses m_services: it is joined
    // here, not when the window's children go after them.
    delete m_watchWindow;
    m_startup.reset();
    m_previewRun.reset();
    m_downloadRun.reset();
    m_listRun.reset();
}

void MainWindow::buildControls()
{
    auto* central = new QWidget(this);
    setCentralWidget(central);
    auto* rows = new QVBoxLayout(central);
    rows->setContentsMargins(8, 4, 8, 6);
    rows->setSpacing(6);

    // Top line: the notice covers the two status lines until the first list
    // run hides it.
    auto* statusArea = new QWidget(central);
    auto* statusStack = new QStackedLayout(statusArea);
    statusStack->setStackingMode(QStackedLayout::StackAll);
    auto* statusLines = new QWidget(statusArea);
    auto* statusRow = new QHBoxLayout(statusLines);
    statusRow->setContentsMargins(4, 0, 0, 0);
    m_status1 = MakeText(QStringLiteral("state1"), ctl::kStatus1, statusLines);
    m_status1->setMinimumWidth(200);
    // The status lines expose their changing text as their accessible name
    // (a fixed name would replace it); the role word is the description.
    m_status1->setAccessibleDescription(QStringLiteral("状态"));
    m_status2 = MakeText(QStringLiteral("state2"), ctl::kStatus2, statusLines);
    m_status2->setAccessibleDescription(QStringLiteral("进度"));
    m_progress = new QProgressBar(statusLines);
    m_progress->setObjectName(QStringLiteral("progress"));
    m_progress->setAccessibleName(QStringLiteral("本相册下载进度"));
    m_progress->setMaximumWidth(160);
    m_progress->setMaximumHeight(14);
    m_progress->setTextVisible(false);
    m_progress->hide();
    statusRow->addWidget(m_status1);
    statusRow->addWidget(m_status2, 1);
    statusRow->addWidget(m_progress);
    m_notice = MakeText(kNotice, ctl::kNotice, statusArea);
    m_notice->setAutoFillBackground(true);
    m_notice->setAccessibleDescription(QStringLiteral("提示"));
    statusStack->addWidget(statusLines);
    statusStack->addWidget(m_notice);
    statusStack->setCurrentWidget(m_notice);
    statusArea->setFixedHeight(22);
    rows->addWidget(statusArea);

    // Address row.
    auto* addressRow = new QHBoxLayout;
    m_site = NameControl(new QComboBox(central), ctl::kSiteCombo);
    m_site->setAccessibleName(QStringLiteral("网站"));
    m_site->setMinimumWidth(120);
    m_subKind = NameControl(new QComboBox(central), ctl::kSubKind);
    m_subKind->setAccessibleName(QStringLiteral("相册类别"));
    m_subKind->setMinimumWidth(100);
    m_address = NameControl(new HistoryComboBox(central), ctl::kAddress);
    m_address->setAccessibleName(QStringLiteral("相册网址"));
    m_address->setToolTip(QStringLiteral("相册网址或首页网址"));
    m_listButton = MakeButton(QStringLiteral("获取相册"), ctl::kListButton, central);
    m_listButton->setDefault(true);
    m_downloadButton = MakeButton(QStringLiteral("下载"), ctl::kDownloadButton, central);
    m_downloadButton->setEnabled(false);
    addressRow->addWidget(m_site);
    addressRow->addWidget(m_subKind);
    addressRow->addWidget(m_address, 1);
    addressRow->addWidget(m_listButton);
    addressRow->addWidget(m_downloadButton);
    rows->addLayout(addressRow);

    // Save folder row.
    auto* saveRow = new QHBoxLayout;
    auto* saveLabel = new QLabel(QStringLiteral("保存路径:"), central);
    m_savePath = NameControl(new HistoryComboBox(central), ctl::kSavePath);
    m_savePath->setAccessibleName(QStringLiteral("保存路径"));
    saveLabel->setBuddy(m_savePath);
    m_chooseFolder = MakeButton(QStringLiteral("设置"), ctl::kChooseFolder, central);
    m_openFolder = MakeButton(QStringLiteral("打开"), ctl::kOpenFolder, central);
    saveRow->addWidget(saveLabel);
    saveRow->addWidget(m_savePath, 1);
    saveRow->addWidget(m_chooseFolder);
    saveRow->addWidget(m_openFolder);
    rows->addLayout(saveRow);

    // The album group with its edge controls and the grid.
    m_albums = new AlbumArea(*m_desktop, central);
    rows->addWidget(m_albums, 1);

    // Bottom line: version and the update link.
    auto* bottomRow = new QHBoxLayout;
    m_version = MakeText(QString(), ctl::kVersionLine, central);
    m_version->setAccessibleDescription(QStringLiteral("版本"));
    m_updateLink = MakeLink(QStringLiteral("程序有更新"), ctl::kUpdateLink, central);
    m_updateLink->hide();
    bottomRow->addWidget(m_version, 1);
    bottomRow->addWidget(m_updateLink);
    rows->addLayout(bottomRow);

    RunControls runControls;
    runControls.notice = m_notice;
    runControls.status1 = m_status1;
    runControls.status2 = m_status2;
    runControls.progress = m_progress;
    runControls.site = m_site;
    runControls.address = m_address;
    runControls.listButton = m_listButton;
    runControls.downloadButton = m_downloadButton;
    runControls.savePath = m_savePath;
    runControls.chooseFolder = m_chooseFolder;
    runControls.albumGroup = m_albums;
    runControls.rateLinks = m_albums->rateLinks();
    runControls.exportLink = m_albums->exportLink();
    runControls.filterLink = m_albums->filterLink();
    runControls.findLink = m_albums->findLink();
    runControls.preview = m_albums->previewBox();
    runControls.selectAll = m_albums->selectAllBox();
    m_presenter = std::make_unique<RunPresenter>(std::move(runControls));

    // Keyboard path: the inputs of a run, then the save folder, then the grid.
    setTabOrder(m_site, m_subKind);
    setTabOrder(m_subKind, m_address);
    setTabOrder(m_address, m_listButton);
    setTabOrder(m_listButton, m_downloadButton);
    setTabOrder(m_downloadButton, m_savePath);
    setTabOrder(m_savePath, m_chooseFolder);
    setTabOrder(m_chooseFolder, m_openFolder);
    QWidget* previous = m_openFolder;
    for (QWidget* next : m_albums->keyboardPath()) {
        setTabOrder(previous, next);
        previous = next;
    }

    connect(m_listButton, &QPushButton::clicked, this, &MainWindow::onListButton);
    connect(m_downloadButton, &QPushButton::clicked, this, &MainWindow::onDownloadButton);
    connect(m_chooseFolder, &QPushButton::clicked, this, &MainWindow::onChooseFolder);
    connect(m_openFolder, &QPushButton::clicked, this, &MainWindow::onOpenFolder);
    connect(m_albums, &AlbumArea::previewClicked, this, &MainWindow::onPreviewBox);
    connect(m_albums, &AlbumArea::filterChosen, this, &MainWindow::applyFilter);
    connect(m_site, &QComboBox::activated, this, &MainWindow::onSiteSelected);
    connect(m_address, &HistoryComboBox::editChanged, this, &MainWindow::onAddressEdited);
    connect(m_address, &HistoryComboBox::selectionChanged, this, &MainWindow::onAddressEdited);
    // Files dragged onto the two fields go to the window's drop handler
    // instead of becoming their text.
    auto* drops = new FileDropForwarder([this](const QMimeData* mime) { return takeDroppedFiles(mime); }, this);
    drops->watch(m_address->lineEdit());
    drops->watch(m_savePath->lineEdit());
    connect(m_updateLink, &LinkLabel::activated, this, [this] {
        if (IsOpenableUpdatePage(m_updatePage))
            m_desktop->openUrl(m_updatePage);
    });
}

void MainWindow::buildMenu()
{
    m_menu = new MainMenu(menuBar(), [this] {
        const int site = m_services->siteIndex();
        const ProgramSettings program = m_services->programSettings();
        return MenuState{site, m_services->settings().options(site), program.missingOnly(), program.duplicates()};
    });
    connect(m_menu, &MainMenu::missingOnlyToggled, this, &MainWindow::onMissingOnlyToggled);
    connect(m_menu, &MainMenu::repairRequested, this, &MainWindow::onRepairRequested);
    connect(m_menu, &MainMenu::duplicatesChosen, this, &MainWindow::onDuplicatesChosen);
    connect(m_menu, &MainMenu::optionToggled, this, &MainWindow::onOptionToggled);
    connect(m_menu, &MainMenu::downloadParamsRequested, this, &MainWindow::editDownloadParams);
    connect(m_menu, &MainMenu::fileNameSettingsRequested, this, &MainWindow::editFileNameSettings);
    connect(m_menu, &MainMenu::networkRequested, this, &MainWindow::editNetwork);
    connect(m_menu, &MainMenu::aboutRequested, this, &MainWindow::showAbout);
    connect(m_menu, &MainMenu::watchListRequested, this, &MainWindow::showWatchList);
    connect(m_menu, &MainMenu::helpRequested, this, &MainWindow::openHelp);
    connect(m_menu, &MainMenu::loginRequested, this, &MainWindow::openLoginWindow);
    m_menu->setLoginEnabled(m_desktop->canLogin());
}

unsigned MainWindow::lastDownloadFailures() const
{
    return m_downloadRun->lastResult().failedPictures;
}

void MainWindow::offerLogin()
{
    if (!m_desktop->canLogin())
        return;
    const Answer answer = m_desktop->messageBox(this, LoginLapsedText() + QStringLiteral("\n\n现在登录吗？"),
                                                QStringLiteral("登录已失效"), MsgButtons::YesNo);
    if (answer == Answer::Yes)
        openLoginWindow(corvina::cmd::kLoginNetEase);
}

void MainWindow::openLoginWindow(MenuCommand command)
{
    const QString address =
        LoginStartAddress(command, m_services->hosts(), m_address->currentText(), m_subKind->currentIndex());
    useNetworkForLogin(address);
    m_desktop->openLoginWindow(this, address);
}

void MainWindow::useNetworkForLogin(const QString& address)
{
    UseNetworkForLogin(m_services->network(), address);
}

void MainWindow::editNetwork()
{
    NetworkDialog dialog(m_services->network().settings(), m_services->hosts().mainRoot() + QLatin1Char('/'), this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const std::optional<NetworkSettings> chosen = dialog.settings();
    if (!chosen)
        return;
    m_services->network().setSettings(*chosen);
    useNetworkForLogin(m_services->hosts().loginPage);
    // Kept in the program's own settings (Services), where the runs read them.
    if (!m_services->updateProgramSettings([&](ProgramSettings& settings) { settings.setNetwork(*chosen); }))
        std::fprintf(stderr, "corvina: cannot write %s\n", qPrintable(ProgramSettingsPath(m_services->appFolder())));
}

bool MainWindow::missingOnly() const
{
    return m_services->programSettings().missingOnly();
}

DuplicateMode MainWindow::duplicates() const
{
    return m_services->programSettings().duplicates();
}

void MainWindow::onOptionToggled(MenuCommand command)
{
    // The bit changes and the settings are saved at once; the menu reads
    // the check marks back from the store each time it opens.
    SettingsStore& settings = m_services->settings();
    const int site = m_services->siteIndex();
    if (const std::optional<Options> options = ToggledOptions(settings.options(site), command))
        settings.setOptions(site, *options);
    settings.save();
}

void MainWindow::onMissingOnlyToggled()
{
    // Kept in the program's own settings (Services), where the runs read them.
    const bool missingOnly = !m_services->programSettings().missingOnly();
    if (!m_services->updateProgramSettings(
            [missingOnly](ProgramSettings& settings) { settings.setMissingOnly(missingOnly); }))
        std::fprintf(stderr, "corvina: cannot write %s\n", qPrintable(ProgramSettingsPath(m_services->appFolder())));
}

void MainWindow::onDuplicatesChosen(DuplicateMode mode)
{
    // The next download and the next watch run of this window take it.
    if (!m_services->updateProgramSettings([mode](ProgramSettings& settings) { settings.setDuplicates(mode); }))
        std::fprintf(stderr, "corvina: cannot write %s\n", qPrintable(ProgramSettingsPath(m_services->appFolder())));
}

void MainWindow::editDownloadParams()
{
    const int site = m_services->siteIndex();
    SettingsStore& settings = m_services->settings();
    DownloadParamsDialog dialog(settings.downloadOptions(site), showMessage(), this);
    const int result = dialog.exec();
    // Values the dialog stored before its check failed stay in the record
    // even when it is cancelled; only OK saves them.
    settings.setDownloadOptions(site, dialog.options());
    if (result == QDialog::Accepted)
        settings.save();
}

void MainWindow::editFileNameSettings()
{
    const int site = m_services->siteIndex();
    SettingsStore& settings = m_services->settings();
    FileNameSettingsDialog dialog(settings.naming(site), showMessage(), this);
    const int result = dialog.exec();
    settings.setNaming(site, dialog.naming());
    if (result == QDialog::Accepted)
        settings.save();
}

void MainWindow::showAbout()
{
    AboutDialog dialog(this);
    dialog.exec();
}

void MainWindow::showWatchList()
{
    // A watch run passes its lists and fetches on as values and reports to
    // the watch window alone, so it may run beside the window's own runs.
    if (!m_watchWindow) {
        m_watchWindow = new WatchWindow(
            *m_services, m_ui->watchRunUi(),
            [this] {
                return WatchWindow::CurrentAddress{m_address->currentText(), m_savePath->currentText()};
            },
            this);
    } else {
        m_watchWindow->reload();
    }
    m_watchWindow->show();
    m_watchWindow->raise();
    m_watchWindow->activateWindow();
}

void MainWindow::showWatchRecord(qint64 record)
{
    showWatchList();
    m_watchWindow->showRecord(record);
}

WatchWindow* MainWindow::watchWindow() const
{
    return m_watchWindow;
}

bool MainWindow::isWatchRunning() const
{
    return m_watchWindow && m_watchWindow->isRunning();
}

void MainWindow::openHelp(MenuCommand command)
{
    const HelpPages pages =
        LoadHelpPages(m_services->appFolder(), LocalUsagePage(QCoreApplication::applicationDirPath()));
    const QString address = HelpPageAddress(pages, command);
    if (!address.isEmpty())
        m_desktop->openUrl(address);
}

std::function<void(QWidget*, const QString&)> MainWindow::showMessage()
{
    return [this](QWidget* parent, const QString& text) {
        m_desktop->messageBox(parent, text, QString(), MsgButtons::Ok);
    };
}

QWidget* MainWindow::control(int number) const
{
    // Only the window's own controls: the search window reuses numbers.
    return centralWidget()->findChild<QWidget*>(ControlName(number));
}

void MainWindow::initialise()
{
    // The clipboard's text becomes the address when it is short enough.
    if (const auto address = AddressFromClipboard(m_desktop->clipboardText()))
        m_address->setEditText(*address);

    // The save folder: the program folder, or a documents sub-folder when
    // the program was started from inside the temporary folder or keeps its
    // files in the user's data folder.
    const QString appFolder = m_services->appFolder();
    const StartSaveFolder start = InitialSaveFolder(appFolder, QDir::tempPath(), DocumentsFolder(), UserDataFolder());
    if (start.inDocuments)
        QDir().mkpath(start.folder); // a failure still shows the path
    m_savePath->setEditText(QDir::toNativeSeparators(start.folder));

    // The cookies of earlier logins, shared by every request and the login
    // window; saved after each login and when the program ends.
    m_services->cookies().open(m_services->appFolder() + QString::fromUtf16(kCookieFileName));
    // The album ledger; a damaged one is set aside, and the note shows in
    // the second status line once the window is up.
    m_ledgerNote = m_services->ledger().open();

    // Settings: both combos' entry lists come from the histories; the first
    // save-folder history entry wins over the start folder.
    m_services->settings().loadAndRewrite();
    const QStringList addresses = historyEntries(kAddressHistory);
    for (const QString& entry : addresses)
        m_address->appendEntry(entry);
    const QStringList folders = historyEntries(kFolderHistory);
    for (const QString& entry : folders)
        m_savePath->appendEntry(entry);
    if (!folders.isEmpty() && !folders.front().isEmpty())
        m_savePath->setEditText(folders.front());

    // The splash stands in for the window while the start-up worker fetches
    // the configuration; the worker ends the start-up and the window shows.
    m_splash = new SplashWindow(SplashWindow::defaultText(), this);
    m_splash->setPicture(SplashWindow::builtInPicture());
    m_splash->setTextRect(SplashWindow::mainTextRect());
    m_splash->setTextColour(Qt::white);
    m_splash->setTextFlags(Qt::AlignVCenter | Qt::TextWordWrap);
    m_splash->showSplash();
    m_services->loadExtensionSettings();
    // The login window, whenever it opens, goes the way the exchanges go.
    useNetworkForLogin(m_services->hosts().loginPage);
    m_startup = std::make_unique<StartupSequencer>(*m_ui, StartupConfig{m_services->hosts().configAddresses, {}, {}},
                                                   &m_services->cookies(), &m_services->network());
    if (!m_startup->start())
        endStartup(); // without the worker the window still comes up
}

bool MainWindow::previewMode() const
{
    return m_previewRun->isPreviewMode();
}

void MainWindow::markStartupFinished()
{
    m_services->setReady();
}

bool MainWindow::isReady() const
{
    return m_services->isReady();
}

void MainWindow::endStartup()
{
    if (m_splash)
        m_splash->dismiss();
    show();
    if (!m_ledgerNote.isEmpty())
        m_status2->setText(m_ledgerNote);
    m_services->setReady();
    Q_EMIT startupEnded();
}

void MainWindow::showUpdateLink(const QString& updatePage)
{
    m_updatePage = updatePage;
    m_updateLink->show();
}

void MainWindow::setStartAddress(const QString& address)
{
    m_address->setEditText(address);
    onAddressEdited();
}

void MainWindow::setStartSaveFolder(const QString& folder)
{
    m_savePath->setEditText(QDir::toNativeSeparators(folder));
}

void MainWindow::startupConfigured(const QStringList& siteNames, int selectIndex)
{
    endStartup();
    m_site->clear();
    m_site->addItems(siteNames);
    // An empty name keeps its place in the list; a screen reader still
    // has something to say for it.
    for (int i = 0; i < m_site->count(); ++i) {
        if (siteNames[i].isEmpty())
            m_site->setItemData(i, QStringLiteral("无名称的网站"), Qt::AccessibleTextRole);
    }
    m_site->setCurrentIndex(selectIndex < m_site->count() ? selectIndex : -1);
    onAddressEdited();
}

void MainWindow::startupCompleted()
{
    onSiteSelected(m_site->currentIndex());
}

QStringList MainWindow::historyEntries(int kind) const
{
    return m_services->settings().history(kind);
}

bool MainWindow::isListRunning() const
{
    return m_listRun->isRunning();
}

bool MainWindow::isDownloadRunning() const
{
    return m_downloadRun->isRunning();
}

bool MainWindow::isPreviewRunning() const
{
    return m_previewRun->isRunning();
}

// --- Where the runs' events end ---------------------------------------------

void MainWindow::addAddressEntry(const QString& address)
{
    m_address->appendEntry(address);
}

void MainWindow::setVersionLine(const QString& text)
{
    m_version->setText(text);
    announceNameChange(m_version);
}

// --- Handlers --------------------------------------------------------------

void MainWindow::onListButton()
{
    const ListRunInput input{m_address->currentText(), m_subKind->isVisible(), m_subKind->currentIndex(),
                             m_site->currentIndex() >= 0 && m_site->currentText().isEmpty()};
    if (m_previewRun->isRunning()) {
        // A fill that went on would put the old albums into the new list's
        // grid: it stops first, and the list run starts once it has ended.
        m_previewRun->requestStop();
        startListRunAfterFill(input);
        return;
    }
    startListRun(input);
}

void MainWindow::startListRun(const ListRunInput& input)
{
    if (!m_listRun->onListButton(input) || !previewMode())
        return;
    // In preview mode the cells of a list run get their covers from a fill
    // that follows the run: the covers are fetched by the fill's workers,
    // never by the list run's thread or the UI thread, and they fill in the
    // cells the run showed (which stay, with any selection made meanwhile).
    whenIdle([this] { return !m_listRun->isRunning(); },
             [this] {
                 if (m_closing || m_previewRun->isRunning())
                     return;
                 m_previewRun->setAlbums(m_listRun->lastResult().albums);
                 m_previewRun->fetchCovers();
             });
}

void MainWindow::startListRunAfterFill(const ListRunInput& input)
{
    if (m_listStartPending)
        return;
    m_listStartPending = true;
    whenIdle([this] { return !m_previewRun->isRunning(); },
             [this, input] {
                 m_listStartPending = false;
                 if (!m_closing)
                     startListRun(input);
             });
}

void MainWindow::whenIdle(std::function<bool()> idle, std::function<void()> then)
{
    // Polled rather than waited for: the UI thread never blocks on a run,
    // which may itself be waiting for this thread.
    auto* check = new QTimer(this);
    connect(check, &QTimer::timeout, this, [check, idle = std::move(idle), then = std::move(then)] {
        if (!idle())
            return;
        check->stop();
        check->deleteLater();
        then();
    });
    check->start(kIdleCheckMs);
}

DownloadRunInput MainWindow::windowDownloadInput() const
{
    const QList<SelectedAlbum> selected = m_albums->selectedAlbums();
    // The albums and the owner of the last list run, and the settings as
    // they stand at the press.
    const ListRunResult listed = m_listRun->lastResult();
    DownloadRunInput input;
    input.savePath = m_savePath->currentText();
    input.albums = listed.albums;
    input.owner = listed.owner;
    input.chosenAlbums.assign(selected.cbegin(), selected.cend());
    input.previewGrid = previewMode();
    const ProgramSettings program = m_services->programSettings();
    input.missingOnly = program.missingOnly();
    input.duplicates = program.duplicates();
    input.settings = TakeDownloadSettings(m_services->settings(), listed.owner.site);
    return input;
}

void MainWindow::onDownloadButton()
{
    m_downloadRun->onDownloadButton(windowDownloadInput());
}

void MainWindow::onRepairRequested()
{
    if (m_downloadRun->isRunning())
        return; // the download button stops the run that goes
    DownloadRunInput input = windowDownloadInput();
    const std::vector<std::uint32_t> chosen = CollectChosenAlbums(input);
    if (chosen.empty()) {
        m_desktop->messageBox(this, QStringLiteral("请先选择要下载的相册"), QString(), MsgButtons::Ok);
        return;
    }
    const std::vector<AlbumStatus> statuses = ListedAlbumStatuses(m_services->ledger(), *input.albums, input.owner);
    int changed = 0;
    for (const std::uint32_t index : chosen)
        if (index < statuses.size())
            changed += statuses[index].changed;
    const QString caption = QStringLiteral("重新下载已修改的图片");
    if (changed == 0) {
        m_desktop->messageBox(this, QStringLiteral("选中的相册中没有已修改的图片。"), caption, MsgButtons::Ok);
        return;
    }
    const QString question = QStringLiteral("选中的相册中有%1张图片在下载后被修改过（大小或内容与下载时不同）。\n\n"
                                            "重新下载会换回下载的图片，修改过的文件改名为“原名 (修改前)”留在原处。\n\n"
                                            "现在重新下载吗？")
                                 .arg(changed);
    if (m_desktop->messageBox(this, question, caption, MsgButtons::YesNo) != Answer::Yes)
        return;
    input.missingOnly = true;
    input.repair = true;
    m_downloadRun->onDownloadButton(input);
}

void MainWindow::onChooseFolder()
{
    QString folder = m_desktop->chooseFolder(this, kChooseFolderTitle, m_savePath->currentText());
    if (folder.isEmpty())
        return;
    folder = QDir::toNativeSeparators(WithTrailingSeparator(QDir::fromNativeSeparators(folder)));
    m_savePath->setEditText(folder);
    addSaveFolderHistory(folder);
}

void MainWindow::addSaveFolderHistory(const QString& folder)
{
    if (m_services->settings().addToHistory(kFolderHistory, folder))
        m_savePath->appendEntry(folder);
}

void MainWindow::onOpenFolder()
{
    // While pictures arrive, the album folder being filled; else the save folder.
    const QString albumFolder = m_downloadRun->fillingFolder();
    if (!albumFolder.isEmpty()) {
        m_desktop->openFolder(albumFolder);
        return;
    }
    const QString folder = m_savePath->currentText();
    if (!folder.isEmpty())
        m_desktop->openFolder(folder);
}

void MainWindow::onPreviewBox(bool checked)
{
    if (m_previewRun->isFetchingCoversOnly()) {
        // The covers of a list run's cells are no mode change in progress:
        // no question; they are abandoned and the switch follows.
        m_previewRun->requestStop();
        whenIdle([this] { return !m_previewRun->isRunning(); },
                 [this, checked] {
                     if (!m_closing && m_albums->previewBox()->isChecked() == checked && !m_listRun->isRunning())
                         onPreviewBox(checked);
                 });
        return;
    }
    m_previewRun->setAlbums(m_listRun->lastResult().albums);
    const PreviewBoxResult result = m_previewRun->onPreviewBox(checked);
    if (result == PreviewBoxResult::StopOffered) {
        // The mode stays until the fill has ended: the box is put back after
        // whatever the fill has reported so far.
        m_ui->queue().post([this, checked] { m_albums->setPreviewChecked(!checked); });
        return;
    }
    m_ui->queue().post([this, checked] { m_presenter->gridModeChosen(checked); });
    if (checked)
        m_albums->hideSearchWindow();
}

void MainWindow::applyFilter(const QString& keyword)
{
    if (m_previewRun->isRunning()) {
        // A fill that went on would add rows the filter does not want: it
        // stops first, and the filter applies once it has ended.
        m_previewRun->requestStop();
        whenIdle([this] { return !m_previewRun->isRunning(); },
                 [this, keyword] {
                     if (!m_closing && !m_listRun->isRunning())
                         applyFilter(keyword);
                 });
        return;
    }
    // The album rows go, the header stays; the refill numbers the rows afresh.
    m_albums->clearAlbums();
    m_previewRun->setAlbums(m_listRun->lastResult().albums);
    m_previewRun->refill(keyword);
}

void MainWindow::dropPath(const QString& path)
{
    const QString folder = QDir::toNativeSeparators(FolderFromDroppedPath(QDir::fromNativeSeparators(path)));
    if (folder.isEmpty())
        return;
    m_savePath->setEditText(folder);
    addSaveFolderHistory(folder);
}

void MainWindow::onAddressEdited()
{
    const QString text = m_address->currentText();
    const std::optional<int> site = SiteForAddress(text, m_site->currentIndex(), SiteTable(m_services->hosts()));
    if (!site)
        return;
    if (*site < m_site->count())
        m_site->setCurrentIndex(*site);
    onSiteSelected(m_site->currentIndex());
    if (*site == 0) {
        if (const std::optional<int> kind = SubKindForAddress(text))
            m_subKind->setCurrentIndex(*kind);
    }
}

void MainWindow::onSiteSelected(int index)
{
    const bool subKindShown = index == 0;
    if (subKindShown) {
        m_subKind->clear();
        for (const QString& kind : kSubKinds)
            m_subKind->addItem(kind);
        m_subKind->setCurrentIndex(0);
    }
    placeAddressCombo(subKindShown);
}

void MainWindow::placeAddressCombo(bool subKindShown)
{
    // Hiding the sub-kind combo widens the address field to the left: the
    // row's layout gives it the freed space.
    m_subKind->setVisible(subKindShown);
}

// --- Drops and closing -----------------------------------------------------

void MainWindow::dragEnterEvent(QDragEnterEvent* event)
{
    if (FileDropForwarder::carriesLocalFile(event->mimeData()))
        event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event)
{
    if (takeDroppedFiles(event->mimeData()))
        event->acceptProposedAction();
}

bool MainWindow::takeDroppedFiles(const QMimeData* mime)
{
    // The first dropped file or folder; other dropped data is not for the window.
    const QList<QUrl> urls = mime ? mime->urls() : QList<QUrl>();
    const auto file = std::find_if(urls.begin(), urls.end(), [](const QUrl& url) { return url.isLocalFile(); });
    if (file == urls.end())
        return false;
    dropPath(file->toLocalFile());
    return true;
}

// --- Keys ------------------------------------------------------------------

void MainWindow::keyPressEvent(QKeyEvent* event)
{
    // Keys that reach the window were left alone by the control that has the
    // focus: an open combo list, the links, the search window and the
    // default button take Enter themselves.
    const auto modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && modifiers == Qt::NoModifier) {
        // A focused push button is pressed, as in a dialog; anywhere else
        // Enter presses "获取相册".
        auto* focused = qobject_cast<QPushButton*>(focusWidget());
        QPushButton* button = focused && focused->isEnabled() ? focused : m_listButton;
        if (button->isEnabled() && button->isVisible())
            button->click();
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Escape && modifiers == Qt::NoModifier) {
        // Esc ends the program by the close path: runs still going are
        // asked to stop first.
        event->accept();
        close();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // Runs still going are asked to stop; the window closes once they have
    // ended. The UI thread never blocks on them, because a run may itself
    // be waiting for this thread (a message box, the login window).
    if (isListRunning() || isDownloadRunning() || isPreviewRunning() || isWatchRunning()) {
        event->ignore();
        waitForRunsThenClose();
        return;
    }
    m_albums->view().setUpdatesEnabled(false);
    m_services->cookies().save();
    event->accept();
}

void MainWindow::waitForRunsThenClose()
{
    if (!m_closing) {
        m_closing = true;
        m_previewRun->requestStop();
        m_listRun->requestStop();
        m_downloadRun->requestStop();
        if (m_watchWindow)
            m_watchWindow->requestStop();
        whenIdle(
            [this] { return !isListRunning() && !isDownloadRunning() && !isPreviewRunning() && !isWatchRunning(); },
            [this] { close(); });
    }
}

} // namespace corvina::gui
