#pragma once

// An editable combo box with its own list of remembered entries (the
// address combo 1001 and the save-folder combo 1000).
//
// The drop-down list is rebuilt for each use and is empty in between:
// - Typing opens it with the entries that contain the typed text, compared
//   without regard to case, each written in lower case and cut before the
//   entry marker "zmk?!oxff" (text behind the marker is never offered while
//   typing). The edit text and caret stay as typed; keys typed while the
//   list is open still go to the edit field. Emptying the field, or typing
//   text no entry contains, closes the list.
// - The arrow button (or Alt+Down, F4) opens it with every entry unchanged,
//   in its stored letter case.
// - Closing it without a choice empties it and keeps the edit text.
// In both cases the list is sorted without regard to case.
//
// The owner appends entries; the class never removes any. Use the two
// signals, not QComboBox's, to run the window's edit and selection handlers.

#include <QComboBox>
#include <QStringList>

namespace corvina::gui {

class HistoryComboBox final : public QComboBox {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HistoryComboBox)
public:
    explicit HistoryComboBox(QWidget* parent = nullptr);

    // An entry containing it is offered only up to it while typing.
    static QString entryMarker() { return QStringLiteral("zmk?!oxff"); }

    // Adds text to the remembered entries only; the list shown is rebuilt
    // at its next use.
    void appendEntry(const QString& text);
    const QStringList& entries() const { return m_entries; }

    // The texts of the drop-down list as it stands, top to bottom.
    QStringList listedItems() const;
    bool isListShown() const;

    void showPopup() override;
    void hidePopup() override;

Q_SIGNALS:
    // The user changed the edit text (typing, pasting, deleting); emitted
    // after the drop-down list was updated. Not emitted for changes made by
    // the program.
    void editChanged(const QString& text);
    // The user chose item index of the drop-down list; its text is now in
    // the edit field.
    void selectionChanged(int index);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void onTextEdited(const QString& text);
    void onActivated(int index);
    void onListClosed();
    int caretPosition() const;
    // Replaces the list by items (sorted here) and puts text and caret back.
    void replaceItems(QStringList items, const QString& text, int caret);

    QStringList m_entries;
    bool m_openingList = false; // the class itself is opening the list
    bool m_closedWithoutChoice = false;
};

} // namespace corvina::gui
