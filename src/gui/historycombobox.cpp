#include "gui/historycombobox.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalBlocker>

#include <algorithm>

namespace corvina::gui {

namespace {

// Keys that edit the text; while the list is open they go to the edit field.
bool isEditingKey(const QKeyEvent* key)
{
    switch (key->key()) {
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Home:
    case Qt::Key_End:
        return true;
    default:
        break;
    }
    if (key->matches(QKeySequence::Paste) || key->matches(QKeySequence::Undo) || key->matches(QKeySequence::Cut))
        return true;
    const QString text = key->text();
    return !text.isEmpty() && text.at(0).isPrint() && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
}

} // namespace

HistoryComboBox::HistoryComboBox(QWidget* parent) : QComboBox(parent)
{
    setEditable(true);
    setCompleter(nullptr); // no inline completion: the edit text stays as typed
    setInsertPolicy(QComboBox::NoInsert);
    setDuplicatesEnabled(true);
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setMinimumContentsLength(20);
    setMaxVisibleItems(12);

    connect(lineEdit(), &QLineEdit::textEdited, this, &HistoryComboBox::onTextEdited);
    connect(this, &QComboBox::activated, this, &HistoryComboBox::onActivated);
    view()->installEventFilter(this);
}

void HistoryComboBox::appendEntry(const QString& text)
{
    m_entries.append(text);
}

QStringList HistoryComboBox::listedItems() const
{
    QStringList items;
    items.reserve(count());
    for (int i = 0; i < count(); ++i)
        items.append(itemText(i));
    return items;
}

bool HistoryComboBox::isListShown() const
{
    return view()->isVisible();
}

int HistoryComboBox::caretPosition() const
{
    const QLineEdit* edit = lineEdit();
    return edit->hasSelectedText() ? edit->selectionStart() : edit->cursorPosition();
}

void HistoryComboBox::replaceItems(QStringList items, const QString& text, int caret)
{
    std::stable_sort(items.begin(), items.end(), [](const QString& a, const QString& b) {
        return QString::compare(a, b, Qt::CaseInsensitive) < 0;
    });
    // Rebuilding makes QComboBox pick a current item and show its text;
    // nobody outside hears of that, and the typed text goes back.
    const QSignalBlocker block(this);
    clear();
    addItems(items);
    setCurrentIndex(-1);
    setEditText(text);
    lineEdit()->setCursorPosition(caret);
}

void HistoryComboBox::onTextEdited(const QString& text)
{
    if (text.isEmpty()) {
        hidePopup();
        Q_EMIT editChanged(text);
        return;
    }
    const int caret = caretPosition();
    const QString typed = text.toLower();
    const QString marker = entryMarker().toLower();
    QStringList matches;
    for (const QString& entry : std::as_const(m_entries)) {
        QString lowered = entry.toLower();
        if (!lowered.contains(typed))
            continue;
        const qsizetype at = lowered.indexOf(marker);
        if (at >= 0)
            lowered.truncate(at);
        matches.append(lowered);
    }
    const bool any = !matches.isEmpty();
    replaceItems(std::move(matches), text, caret);
    if (any) {
        m_openingList = true;
        showPopup();
        m_openingList = false;
        // Opening the list must not move the caret or select the text.
        lineEdit()->setCursorPosition(caret);
    } else {
        hidePopup();
    }
    Q_EMIT editChanged(text);
}

void HistoryComboBox::showPopup()
{
    if (!m_openingList)
        replaceItems(m_entries, currentText(), caretPosition());
    QComboBox::showPopup();
}

void HistoryComboBox::hidePopup()
{
    const bool wasShown = isListShown();
    QComboBox::hidePopup();
    if (!wasShown)
        return;
    // QComboBox reports a choice (activated) only after hiding the list, so
    // whether this was a cancel is known once the current event is done.
    m_closedWithoutChoice = true;
    QMetaObject::invokeMethod(this, &HistoryComboBox::onListClosed, Qt::QueuedConnection);
}

void HistoryComboBox::onActivated(int index)
{
    m_closedWithoutChoice = false;
    Q_EMIT selectionChanged(index);
}

void HistoryComboBox::onListClosed()
{
    if (!m_closedWithoutChoice || isListShown())
        return;
    m_closedWithoutChoice = false;
    replaceItems({}, currentText(), caretPosition());
}

bool HistoryComboBox::eventFilter(QObject* watched, QEvent* event)
{
    // While the list is open it has the keyboard; typing still edits the text.
    if (watched == view() && isListShown()) {
        if (event->type() == QEvent::KeyPress && isEditingKey(static_cast<QKeyEvent*>(event))) {
            QCoreApplication::sendEvent(lineEdit(), event);
            return true;
        }
        if (event->type() == QEvent::InputMethod) {
            QCoreApplication::sendEvent(lineEdit(), event);
            return true;
        }
    }
    return QComboBox::eventFilter(watched, event);
}

} // namespace corvina::gui
