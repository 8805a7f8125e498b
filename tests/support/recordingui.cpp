/*
 * Turns the calls a run makes on its user interface into lines of text, and hands the run inputs
 * and answers prepared beforehand. Every callback ends up in record(), which appends the line and
 * then calls the hook; callbacks that also keep a value store it first. One mutex guards all the
 * fields. It is not recursive, so no method may call record() or another locking method while
 * holding it.
 */
#include "support/recordingui.h"

namespace corvina::test {

namespace {

QString RunName(Run run)
{
    // There is no default label, so a compiler can warn when a new Run has no case; Preview leaves
    // the switch to share the final return, which gives every path a value.
    switch (run) {
    case Run::List:
        return QStringLiteral("list");
    case Run::Download:
        return QStringLiteral("download");
    case Run::Preview:
        break;
    }
    return QStringLiteral("preview");
}

QString PhaseName(RunPhase phase)
{
    switch (phase) {
    case RunPhase::Idle:
        return QStringLiteral("idle");
    case RunPhase::Running:
        return QStringLiteral("running");
    case RunPhase::Stopping:
        break;
    }
    return QStringLiteral("stopping");
}

} // namespace

void RecordingUi::setAddress(const QString& text)
{
    std::lock_guard lock(m_mutex);
    m_address = text;
}

void RecordingUi::setSavePath(const QString& text)
{
    std::lock_guard lock(m_mutex);
    m_savePath = text;
}

void RecordingUi::setSubKind(bool shown, int selection)
{
    std::lock_guard lock(m_mutex);
    m_subKindShown = shown;
    m_subKindSelection = selection;
}

void RecordingUi::setSelectedAlbums(std::vector<SelectedAlbum> picks)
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
    // One lock covers all the fields, so the input is a snapshot of a single moment even if
    // another thread is setting them.
    std::lock_guard lock(m_mutex);
    ListRunInput input;
    input.address = m_address;
    input.subKindShown = m_subKindShown;
    input.subKindSelection = m_subKindSelection;
    return input;
}

DownloadRunInput RecordingUi::downloadInput() const
{
    std::lock_guard lock(m_mutex);
    DownloadRunInput input;
    input.savePath = m_savePath;
    input.chosenAlbums = m_picks;
    input.previewGrid = m_previewGrid;
    return input;
}

DownloadRunInput RecordingUi::downloadInput(const ListRunResult& listed, const SettingsStore& settings) const
{
    // The inner call takes and releases the mutex itself. Locking here as well would deadlock, and
    // the rest only fills the local copy.
    DownloadRunInput input = downloadInput();
    input.albums = listed.albums;
    input.owner = listed.owner;
    input.settings = TakeDownloadSettings(settings, listed.owner.site);
    return input;
}

void RecordingUi::queueAnswers(std::initializer_list<Answer> answers)
{
    std::lock_guard lock(m_mutex);
    // New answers go behind those not yet used, so repeated calls add up.
    m_answers.insert(m_answers.end(), answers.begin(), answers.end());
}

void RecordingUi::setDefaultAnswer(Answer answer)
{
    std::lock_guard lock(m_mutex);
    m_defaultAnswer = answer;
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
    // This is a plain text match: "added 1" also finds "added 12", so end the prefix with a space
    // where a whole word is meant.
    for (const QString& e : m_events)
        if (e.startsWith(prefix))
            out << e;
    return out;
}

void RecordingUi::clearEvents()
{
    // Only the three logs are emptied. Status texts, phases, the listed count, cover bytes and
    // queued answers stay, so hasText() can still be true afterwards.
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

QString RecordingUi::textOf(StatusLine line) const
{
    std::lock_guard lock(m_mutex);
    return m_texts.value(static_cast<int>(line));
}

bool RecordingUi::hasText(StatusLine line) const
{
    std::lock_guard lock(m_mutex);
    return m_texts.contains(static_cast<int>(line));
}

RunPhase RecordingUi::phaseOf(Run run) const
{
    std::lock_guard lock(m_mutex);
    // value() falls back to Idle without inserting an entry, which keeps this a pure read.
    return m_phases.value(static_cast<int>(run), RunPhase::Idle);
}

int RecordingUi::listedAlbums() const
{
    std::lock_guard lock(m_mutex);
    return m_listed;
}

std::vector<int> RecordingUi::addedIndices() const
{
    std::lock_guard lock(m_mutex);
    std::vector<int> indices;
    indices.reserve(m_added.size());
    for (const AlbumRow& row : m_added)
        indices.push_back(static_cast<int>(row.albumIndex));
    return indices;
}

std::vector<AlbumRow> RecordingUi::addedRows() const
{
    std::lock_guard lock(m_mutex);
    return m_added;
}

void RecordingUi::record(const QString& line)
{
    // The hook is copied under the lock and called after its release. It can therefore call
    // events() or setHook() without deadlock, and the copy stays alive if another thread replaces
    // m_hook meanwhile.
    std::function<void(const QString&)> hook;
    {
        std::lock_guard lock(m_mutex);
        m_events << line;
        hook = m_hook;
    }
    // An event raised from inside the hook calls the hook again, so a hook that causes events
    // needs its own stopping condition.
    if (hook)
        hook(line);
}

void RecordingUi::runPhaseChanged(Run run, RunPhase phase)
{
    {
        // Stored before the event is recorded, so a hook that sees "run list stopping" already
        // gets Stopping from phaseOf(). The inner scope frees the mutex for record().
        std::lock_guard lock(m_mutex);
        m_phases[static_cast<int>(run)] = phase;
    }
    record(QStringLiteral("run %1 %2").arg(RunName(run), PhaseName(phase)));
}

void RecordingUi::statusChanged(StatusLine line, const QString& text)
{
    {
        std::lock_guard lock(m_mutex);
        m_texts[static_cast<int>(line)] = text;
    }
    // Any line other than Phase is written as "status2 ".
    record((line == StatusLine::Phase ? QStringLiteral("status1 ") : QStringLiteral("status2 ")) + text);
}

void RecordingUi::albumListEnded(int albums)
{
    {
        std::lock_guard lock(m_mutex);
        m_listed = albums;
    }
    record(QStringLiteral("listed %1").arg(albums));
}

void RecordingUi::addressRemembered(const QString& address)
{
    record(QStringLiteral("remember ") + address);
}

void RecordingUi::gridReset()
{
    record(QStringLiteral("grid reset"));
}
void RecordingUi::thumbnailsCleared()
{
    record(QStringLiteral("thumbs clear"));
}
void RecordingUi::gridRefreshDue()
{
    record(QStringLiteral("grid refresh"));
}
void RecordingUi::coverFetched(int albumIndex, const QString& file, const QByteArray& bytes)
{
    {
        std::lock_guard lock(m_mutex);
        // A second fetch for the same album replaces the bytes, while both events stay in the log.
        m_coverBytes.insert(albumIndex, bytes);
    }
    record(QStringLiteral("cover %1 %2").arg(albumIndex).arg(file));
}
QByteArray RecordingUi::coverBytes(int albumIndex) const
{
    std::lock_guard lock(m_mutex);
    return m_coverBytes.value(albumIndex);
}

void RecordingUi::albumAdded(const AlbumRow& row)
{
    {
        std::lock_guard lock(m_mutex);
        m_added.push_back(row);
    }
    record(QStringLiteral("added %1").arg(row.albumIndex));
}

Answer RecordingUi::messageBox(const QString& text, const QString& caption, MsgButtons)
{
    Answer answer;
    {
        // The message and its answer are handled under one lock, so boxes from two threads never
        // take the same queued answer. With one answer queued, the first box gets it and the
        // second gets m_defaultAnswer. The choice is made before the event is recorded, so an
        // answer queued by the hook serves a later box.
        std::lock_guard lock(m_mutex);
        m_messages << caption + QLatin1Char('|') + text;
        if (m_answers.empty()) {
            answer = m_defaultAnswer;
        } else {
            answer = m_answers.front();
            m_answers.pop_front();
        }
    }
    // Passing both strings to a single arg() fills them in one pass, so a "%2" inside the caption
    // stays as it is.
    record(QStringLiteral("box %1|%2").arg(caption, text));
    return answer;
}

void RecordingUi::requestLogin(const QString& url)
{
    record(QStringLiteral("login %1").arg(url));
}

void RecordingUi::setProxyLogin(std::optional<ProxyLogin> login)
{
    std::lock_guard lock(m_mutex);
    m_proxyLogin = std::move(login);
}

std::optional<UserInterface::ProxyLogin> RecordingUi::askProxyLogin(const QString& proxyName)
{
    // Recorded before the login is read, unlike in messageBox(): a hook can still set the login
    // for this very request. The value is not used up, so later requests get it too.
    record(QStringLiteral("proxy login %1").arg(proxyName));
    std::lock_guard lock(m_mutex);
    return m_proxyLogin;
}

void RecordingUi::openFolder(const QString& path)
{
    record(QStringLiteral("open folder %1").arg(path));
}
void RecordingUi::openUrl(const QString& url)
{
    // Only the line is recorded; no browser is started.
    record(QStringLiteral("open url %1").arg(url));
}

void RecordingUi::downloadProgress(int finished, int total)
{
    // No field keeps the counts, so a test reads them from the line: 3 of 10 gives "progress 3
    // 10".
    record(QStringLiteral("progress %1 %2").arg(finished).arg(total));
}

void RecordingUi::poolFinished(int seconds, int pictures)
{
    record(QStringLiteral("pool %1 %2").arg(seconds).arg(pictures));
}

} // namespace corvina::test
