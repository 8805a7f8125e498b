#include "downloadcommand.h"

#include "consoleui.h"
#include "net/cookiejar.h"
#include "runs/downloadrun.h"
#include "state/appstate.h"

#include <QFileInfo>
#include <QSet>

#include <cstdio>
#include <unistd.h>

namespace corvina::cli {

namespace {

const QString kUsage = QStringLiteral(
    "usage: corvina-cli [--app-folder DIR] download ADDRESS [--albums LIST] [--save DIR] [--yes|--no]"
    " [--cookies FILE]");

// Rows are numbered as the list command prints them; a run can hold no
// more albums than this without the list being absurd.
constexpr int kLargestRow = 1'000'000;

struct DownloadOptions {
    QString address;
    std::optional<QString> albums; // none: every album
    QString savePath;
    QString cookies;
    int answer = 0; // kIdYes, kIdNo, or 0 when neither flag was given
};

std::optional<DownloadOptions> ParseOptions(const QStringList& args, QString& why)
{
    DownloadOptions o;
    bool haveAddress = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        auto value = [&](QString& into) {
            if (i + 1 >= args.size()) {
                why = a + QStringLiteral(" needs a value");
                return false;
            }
            into = args[++i];
            return true;
        };
        if (a == QLatin1String("--albums")) {
            QString list;
            if (!value(list))
                return std::nullopt;
            o.albums = list;
        } else if (a == QLatin1String("--save")) {
            if (!value(o.savePath))
                return std::nullopt;
        } else if (a == QLatin1String("--cookies")) {
            if (!value(o.cookies))
                return std::nullopt;
        } else if (a == QLatin1String("--yes") || a == QLatin1String("--no")) {
            const int answer = a == QLatin1String("--yes") ? kIdYes : kIdNo;
            if (o.answer != 0 && o.answer != answer) {
                why = QStringLiteral("--yes and --no exclude each other");
                return std::nullopt;
            }
            o.answer = answer;
        } else if (a.startsWith(QLatin1String("--"))) {
            why = QStringLiteral("unknown option ") + a;
            return std::nullopt;
        } else if (!haveAddress) {
            o.address = a;
            haveAddress = true;
        } else {
            why = QStringLiteral("more than one address");
            return std::nullopt;
        }
    }
    if (!haveAddress) {
        why = QStringLiteral("no address");
        return std::nullopt;
    }
    return o;
}

// Answers yes/no questions from the terminal; everything else goes to the
// console UI unchanged. Questions arrive on the download run's thread while
// the main thread waits for the run, so reading standard input there is safe.
class TerminalQuestions final : public UserInterface {
public:
    explicit TerminalQuestions(ConsoleUi& inner) : m_inner(inner) {}

    int messageBox(const QString& text, const QString& caption, MsgButtons buttons) override
    {
        if (buttons != MsgButtons::YesNo)
            return m_inner.messageBox(text, caption, buttons);
        m_inner.messageBox(text, caption, MsgButtons::Ok); // shows and counts the question
        std::fputs("[y/N] ", stderr);
        std::fflush(stderr);
        char line[64] = {};
        if (!std::fgets(line, sizeof line, stdin))
            return kIdNo;
        return line[0] == 'y' || line[0] == 'Y' ? kIdYes : kIdNo;
    }

    void setControlText(int c, const QString& t) override { m_inner.setControlText(c, t); }
    void setControlEnabled(int c, bool e) override { m_inner.setControlEnabled(c, e); }
    void setControlVisible(int c, bool v) override { m_inner.setControlVisible(c, v); }
    void setControlChecked(int c, bool v) override { m_inner.setControlChecked(c, v); }
    void addComboEntry(int c, const QString& t) override { m_inner.addComboEntry(c, t); }
    void resetAlbumGrid() override { m_inner.resetAlbumGrid(); }
    void clearThumbnails() override { m_inner.clearThumbnails(); }
    void albumAdded(int i) override { m_inner.albumAdded(i); }
    void refreshAlbumGrid() override { m_inner.refreshAlbumGrid(); }
    int requestLogin(const QString& url) override { return m_inner.requestLogin(url); }
    void openFolder(const QString& path) override { m_inner.openFolder(path); }
    void openUrl(const QString& url) override { m_inner.openUrl(url); }
    void poolFinished(int s, int p) override { m_inner.poolFinished(s, p); }
    QString controlText(int c) override { return m_inner.controlText(c); }
    bool isControlVisible(int c) override { return m_inner.isControlVisible(c); }
    int comboSelection(int c) override { return m_inner.comboSelection(c); }
    std::vector<GridPick> selectedAlbums() override { return m_inner.selectedAlbums(); }

private:
    ConsoleUi& m_inner;
};

} // namespace

std::optional<std::vector<int>> ParseRowList(const QString& list)
{
    std::vector<int> rows;
    QSet<int> seen;
    auto number = [](const QString& text) -> int {
        bool ok = false;
        const int n = text.toInt(&ok);
        if (!ok || n < 1 || n > kLargestRow)
            return 0;
        for (QChar c : text)
            if (!c.isDigit() || c.unicode() > 0x7f)
                return 0;
        return n;
    };
    for (const QString& item : list.split(QLatin1Char(','))) {
        const QString t = item.trimmed();
        const qsizetype dash = t.indexOf(QLatin1Char('-'));
        const int first = number(dash < 0 ? t : t.left(dash));
        const int last = dash < 0 ? first : number(t.mid(dash + 1));
        if (first == 0 || last == 0 || last < first)
            return std::nullopt;
        for (int row = first; row <= last; ++row) {
            if (!seen.contains(row)) {
                seen.insert(row);
                rows.push_back(row);
            }
        }
    }
    return rows;
}

int RunDownloadCommand(const CliContext& context, const QStringList& args)
{
    QString why;
    const std::optional<DownloadOptions> options = ParseOptions(args, why);
    std::optional<std::vector<int>> rows;
    if (options && options->albums) {
        rows = ParseRowList(*options->albums);
        if (!rows)
            why = QStringLiteral("--albums takes row numbers such as 1,3,5-7");
    }
    if (!options || (options->albums && !rows)) {
        PrintError(QStringLiteral("corvina-cli: ") + why + QLatin1Char('\n') + kUsage);
        return kExitUsage;
    }
    if (!options->cookies.isEmpty() && !QFileInfo(options->cookies).isFile()) {
        PrintError(QStringLiteral("corvina-cli: no such cookie file: ") + options->cookies);
        return kExitUsage;
    }

    ConsoleUi console;
    console.setEchoStatus(true);
    console.setAddress(options->address);
    const bool askTerminal = options->answer == 0 && isatty(STDIN_FILENO);
    console.setYesNoAnswer(options->answer == 0 ? kIdNo : options->answer);
    TerminalQuestions terminal(console);
    UserInterface& ui = askTerminal ? static_cast<UserInterface&>(terminal) : console;

    if (!options->cookies.isEmpty()) {
        const int added = CookieJar::instance().importNetscapeFile(options->cookies);
        console.printLine(QStringLiteral("cookies imported: %1").arg(added < 0 ? 0 : added));
    }

    std::unique_ptr<AppState> state = StartCoreState(context, ui);
    RunAlbumList(*state);
    const int albums = state->m_pAlbums->size();
    if (albums == 0) {
        PrintError(QStringLiteral("corvina-cli: no albums to download"));
        return console.messageCount() > 0 ? kExitMessageShown : kExitDone;
    }

    // Rows as the list command prints them: row n is album n - 1.
    std::vector<GridPick> picks;
    if (rows) {
        for (int row : *rows) {
            if (row > albums) {
                PrintError(QStringLiteral("corvina-cli: no album in row %1 (the list has %2)").arg(row).arg(albums));
                return kExitUsage;
            }
            picks.push_back(GridPick{-1, static_cast<std::uint32_t>(row - 1)});
        }
    } else {
        for (int i = 0; i < albums; ++i)
            picks.push_back(GridPick{-1, static_cast<std::uint32_t>(i)});
    }
    console.setSelectedAlbums(std::move(picks));
    console.setSavePath(options->savePath.isEmpty() ? InitialSavePath(*state) : options->savePath);

    {
        DownloadRunController controller(*state);
        controller.onDownloadButton();
        controller.wait();
    }
    return console.messageCount() > 0 ? kExitMessageShown : kExitDone;
}

} // namespace corvina::cli
