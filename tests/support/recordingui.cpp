#include "support/recordingui.h"

#include "state/controls.h"

namespace corvina::test {

namespace {
QString flag(bool value)
{
    return value ? QStringLiteral("1") : QStringLiteral("0");
}
} // namespace

void RecordingUi::setInputText(int control, const QString& text)
{
    std::lock_guard lock(m_mutex);
    m_inputTexts[control] = text;
}

void RecordingUi::setInputVisible(int control, bool visible)
{
    std::lock_guard lock(m_mutex);
    m_inputVisible[control] = visible;
}

void RecordingUi::setInputSelection(int control, int index)
{
    std::lock_guard lock(m_mutex);
    m_inputSelection[control] = index;
}

void RecordingUi::setSelectedAlbums(std::vector<GridPick> picks)
{
    std::lock_guard lock(m_mutex);
    m_picks = std::move(picks);
}

void RecordingUi::setPreviewGrid(bool preview)
{
    std::lock_guard lock(m_mutex);
    m_previewGrid = preview;
}

ListRunInput RecordingUi::listInput() const
{
    std::lock_guard lock(m_mutex);
    ListRunInput input;
    input.address = m_inputTexts.value(ctl::kAddress);
    input.subKindShown = m_inputVisible.value(ctl::kSubKind, false);
    input.subKindSelection = m_inputSelection.value(ctl::kSubKind, -1);
    return input;
}

DownloadRunInput RecordingUi::downloadInput() const
{
    std::lock_guard lock(m_mutex);
    DownloadRunInput input;
    input.savePath = m_inputTexts.value(ctl::kSavePath);
    input.chosenAlbums = m_picks;
    input.previewGrid = m_previewGrid;
    return input;
}

void RecordingUi::queueAnswers(std::initializer_list<int> answers)
{
    std::lock_guard lock(m_mutex);
    m_answers.insert(m_answers.end(), answers.begin(), answers.end());
}

void RecordingUi::setDefaultAnswer(int answer)
{
    std::lock_guard lock(m_mutex);
    m_defaultAnswer = answer;
}

void RecordingUi::setLoginResult(int result)
{
    std::lock_guard lock(m_mutex);
    m_loginResult = result;
}

void RecordingUi::setHook(std::function<void(const QString&)> hook)
{
    std::lock_guard lock(m_mutex);
    m_hook = std::move(hook);
}

QStringList RecordingUi::events() const
{
    std::lock_guard lock(m_mutex);
    return m_events;
}

QStringList RecordingUi::events(const QString& prefix) const
{
    std::lock_guard lock(m_mutex);
    QStringList out;
    for (const QString& e : m_events)
        if (e.startsWith(prefix))
            out << e;
    return out;
}

void RecordingUi::clearEvents()
{
    std::lock_guard lock(m_mutex);
    m_events.clear();
    m_messages.clear();
    m_added.clear();
}

QStringList RecordingUi::messages() const
{
    std::lock_guard lock(m_mutex);
    return m_messages;
}

QString RecordingUi::textOf(int control) const
{
    std::lock_guard lock(m_mutex);
    return m_texts.value(control);
}

bool RecordingUi::hasText(int control) const
{
    std::lock_guard lock(m_mutex);
    return m_texts.contains(control);
}

bool RecordingUi::enabledOf(int control, bool defaultValue) const
{
    std::lock_guard lock(m_mutex);
    return m_enabled.value(control, defaultValue);
}

bool RecordingUi::visibleOf(int control, bool defaultValue) const
{
    std::lock_guard lock(m_mutex);
    return m_visible.value(control, defaultValue);
}

bool RecordingUi::checkedOf(int control, bool defaultValue) const
{
    std::lock_guard lock(m_mutex);
    return m_checked.value(control, defaultValue);
}

std::vector<int> RecordingUi::addedIndices() const
{
    std::lock_guard lock(m_mutex);
    std::vector<int> indices;
    indices.reserve(m_added.size());
    for (const AlbumRow& row : m_added)
        indices.push_back(row.index);
    return indices;
}

std::vector<AlbumRow> RecordingUi::addedRows() const
{
    std::lock_guard lock(m_mutex);
    return m_added;
}

void RecordingUi::record(const QString& line)
{
    std::function<void(const QString&)> hook;
    {
        std::lock_guard lock(m_mutex);
        m_events << line;
        hook = m_hook;
    }
    if (hook)
        hook(line);
}

void RecordingUi::setControlText(int control, const QString& text)
{
    {
        std::lock_guard lock(m_mutex);
        m_texts[control] = text;
    }
    record(QStringLiteral("text %1 %2").arg(control).arg(text));
}

void RecordingUi::setControlEnabled(int control, bool enabled)
{
    {
        std::lock_guard lock(m_mutex);
        m_enabled[control] = enabled;
    }
    record(QStringLiteral("enable %1 %2").arg(control).arg(flag(enabled)));
}

void RecordingUi::setControlVisible(int control, bool visible)
{
    {
        std::lock_guard lock(m_mutex);
        m_visible[control] = visible;
    }
    record(QStringLiteral("visible %1 %2").arg(control).arg(flag(visible)));
}

void RecordingUi::setControlChecked(int control, bool checked)
{
    {
        std::lock_guard lock(m_mutex);
        m_checked[control] = checked;
    }
    record(QStringLiteral("check %1 %2").arg(control).arg(flag(checked)));
}

void RecordingUi::addComboEntry(int control, const QString& text)
{
    record(QStringLiteral("entry %1 %2").arg(control).arg(text));
}

void RecordingUi::resetAlbumGrid()
{
    record(QStringLiteral("grid reset"));
}
void RecordingUi::clearThumbnails()
{
    record(QStringLiteral("thumbs clear"));
}
void RecordingUi::refreshAlbumGrid()
{
    record(QStringLiteral("grid refresh"));
}
void RecordingUi::coverFetched(int albumIndex, const QString& file)
{
    record(QStringLiteral("cover %1 %2").arg(albumIndex).arg(file));
}

void RecordingUi::albumAdded(const AlbumRow& row)
{
    {
        std::lock_guard lock(m_mutex);
        m_added.push_back(row);
    }
    record(QStringLiteral("added %1").arg(row.index));
}

int RecordingUi::messageBox(const QString& text, const QString& caption, MsgButtons)
{
    int answer;
    {
        std::lock_guard lock(m_mutex);
        m_messages << caption + QLatin1Char('|') + text;
        if (m_answers.empty()) {
            answer = m_defaultAnswer;
        } else {
            answer = m_answers.front();
            m_answers.pop_front();
        }
    }
    record(QStringLiteral("box %1|%2").arg(caption, text));
    return answer;
}

int RecordingUi::requestLogin(const QString& url)
{
    int result;
    {
        std::lock_guard lock(m_mutex);
        result = m_loginResult;
    }
    record(QStringLiteral("login %1").arg(url));
    return result;
}

void RecordingUi::openFolder(const QString& path)
{
    record(QStringLiteral("open folder %1").arg(path));
}
void RecordingUi::openUrl(const QString& url)
{
    record(QStringLiteral("open url %1").arg(url));
}

void RecordingUi::downloadProgress(int finished, int total)
{
    record(QStringLiteral("progress %1 %2").arg(finished).arg(total));
}

void RecordingUi::poolFinished(int seconds, int pictures)
{
    record(QStringLiteral("pool %1 %2").arg(seconds).arg(pictures));
}

} // namespace corvina::test
