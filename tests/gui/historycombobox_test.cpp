// The remembered-entries combo: the list offered while typing, the list
// behind the arrow, the cancel rule, the edit text and caret, and the two
// signals the window connects to.

#include "gui/historycombobox.h"

#include <QAbstractItemView>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

using namespace corvina::gui;

namespace {

// Types text key by key, also characters QTest::keyClicks cannot map to keys.
void typeText(QWidget* widget, const QString& text)
{
    // QTest::Click sends a press and a release, and the text travels in the event itself, so no
    // key code is needed. There is one event per UTF-16 unit, which is what lets a test compare
    // the signal count with typed.size().
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

} // namespace

// Every test builds its own combo, so none depends on the order in which they run. QTest calls the
// private slots as tests and takes the rows from the matching _data slot; makeCombo is not a slot
// and is therefore not run.
class HistoryComboBoxTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void typingOffersMatches_data();
    void typingOffersMatches();
    void caretStaysWhereTyped();
    void keysTypedWhileOpenEditTheText();
    void clearingClosesTheList();
    void arrowShowsEveryEntry();
    void cancelEmptiesTheList();
    void choosingAnItem();
    void appendingChangesNoList();

private:
    // A shown combo holding entries; the caller owns it.
    static HistoryComboBox* makeCombo(const QStringList& entries)
    {
        // Created without a parent, so nothing else deletes it; the callers put it straight into a
        // unique_ptr.
        auto* combo = new HistoryComboBox;
        combo->resize(400, combo->sizeHint().height());
        for (const QString& e : entries)
            combo->appendEntry(e);
        combo->show();
        combo->activateWindow();
        // QVERIFY leaves by a plain return, which a function returning a pointer cannot do, so a
        // failed exposure is only logged and shows up in the checks of the calling test.
        if (!QTest::qWaitForWindowExposed(combo))
            qWarning("combo not exposed");
        return combo;
    }
};

void HistoryComboBoxTest::typingOffersMatches_data()
{
    // The names and types here must agree with the QFETCH lines of the test, and each row must
    // supply its values in this order.
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("listed");

    const QStringList addresses = {QStringLiteral("http://photo.example.com/ABCdef/"),
                                   QStringLiteral("http://other.example.com/xyz/"),
                                   QStringLiteral("http://ABC.example.com/")};
    QTest::newRow("matches written in lower case, sorted")
        << addresses << QStringLiteral("abc")
        << QStringList{QStringLiteral("http://abc.example.com/"), QStringLiteral("http://photo.example.com/abcdef/")};
    // Only the offered item is in lower case; the edit field must still read "XYZ" as typed.
    QTest::newRow("typed capitals match too")
        << addresses << QStringLiteral("XYZ") << QStringList{QStringLiteral("http://other.example.com/xyz/")};
    QTest::newRow("nothing matches: no list") << addresses << QStringLiteral("qqq") << QStringList{};
    QTest::newRow("cut before the marker")
        << QStringList{QStringLiteral("D:\\Pics\\zmk?!oxffNote"), QStringLiteral("D:\\Other\\")}
        << QStringLiteral("pics") << QStringList{QStringLiteral("d:\\pics\\")};
    // "note" occurs only after the marker, so matching has to look at the whole entry while the
    // offered item stops before the marker.
    QTest::newRow("a match behind the marker offers the part before it")
        << QStringList{QStringLiteral("D:\\Pics\\zmk?!oxffNote")} << QStringLiteral("note")
        << QStringList{QStringLiteral("d:\\pics\\")};
    QTest::newRow("sorted without regard to case")
        << QStringList{QStringLiteral("b-x"), QStringLiteral("A-x"), QStringLiteral("c-x"), QStringLiteral("nope")}
        << QStringLiteral("-x") << QStringList{QStringLiteral("a-x"), QStringLiteral("b-x"), QStringLiteral("c-x")};
    // Two characters that have no key of their own, which is why the test types through typeText.
    QTest::newRow("Chinese text") << QStringList{QStringLiteral("/home/我的相册/"), QStringLiteral("/home/下载/")}
                                  << QStringLiteral("相册") << QStringList{QStringLiteral("/home/我的相册/")};
}

void HistoryComboBoxTest::typingOffersMatches()
{
    QFETCH(QStringList, entries);
    QFETCH(QString, typed);
    QFETCH(QStringList, listed);

    std::unique_ptr<HistoryComboBox> combo(makeCombo(entries));
    // Attached after the entries were appended, so it counts only what typing causes.
    QSignalSpy edits(combo.get(), &HistoryComboBox::editChanged);
    typeText(combo->lineEdit(), typed);

    QCOMPARE(combo->listedItems(), listed);
    QCOMPARE(combo->isListShown(), !listed.isEmpty());
    QCOMPARE(combo->currentText(), typed);
    QCOMPARE(combo->lineEdit()->cursorPosition(), typed.size());
    // A selection left behind by automatic completion would be overwritten by the next key.
    QVERIFY(!combo->lineEdit()->hasSelectedText());
    // One signal per character: "abc" gives three, the last carrying the full text.
    QCOMPARE(edits.count(), typed.size());
    QCOMPARE(edits.last().at(0).toString(), typed);
    QCOMPARE(combo->entries(), entries); // typing never changes the entries
}

void HistoryComboBoxTest::caretStaysWhereTyped()
{
    std::unique_ptr<HistoryComboBox> combo(makeCombo({QStringLiteral("ABC")}));
    combo->setEditText(QStringLiteral("ac"));
    // The caret sits between "a" and "c", so the typed b gives "abc" with the caret at 2. A caret
    // pushed to the end while the list is filled would be at 3.
    combo->lineEdit()->setCursorPosition(1);
    QTest::keyClick(combo->lineEdit(), Qt::Key_B);
    QVERIFY(combo->isListShown());
    QCOMPARE(combo->listedItems(), QStringList{QStringLiteral("abc")});
    QCOMPARE(combo->currentText(), QStringLiteral("abc"));
    QCOMPARE(combo->lineEdit()->cursorPosition(), 2);
}

void HistoryComboBoxTest::keysTypedWhileOpenEditTheText()
{
    std::unique_ptr<HistoryComboBox> combo(makeCombo({QStringLiteral("Alpha"), QStringLiteral("Alps")}));
    QTest::keyClick(combo->lineEdit(), Qt::Key_A);
    QVERIFY(combo->isListShown());
    QCOMPARE(combo->listedItems().size(), 2);

    // The open list has the keyboard; the keys still reach the edit field.
    QTest::keyClicks(combo->view(), QStringLiteral("lph"));
    // "alph" rules out "Alps", so the open list shrinks to one item; the Backspace below returns
    // to "alp" and brings the second one back.
    QCOMPARE(combo->currentText(), QStringLiteral("alph"));
    QCOMPARE(combo->listedItems(), QStringList{QStringLiteral("alpha")});
    QVERIFY(combo->isListShown());
    QTest::keyClick(combo->view(), Qt::Key_Backspace);
    QCOMPARE(combo->currentText(), QStringLiteral("alp"));
    QCOMPARE(combo->listedItems(), (QStringList{QStringLiteral("alpha"), QStringLiteral("alps")}));
}

void HistoryComboBoxTest::clearingClosesTheList()
{
    std::unique_ptr<HistoryComboBox> combo(makeCombo({QStringLiteral("Alpha")}));
    QSignalSpy edits(combo.get(), &HistoryComboBox::editChanged);
    QTest::keyClick(combo->lineEdit(), Qt::Key_A);
    QVERIFY(combo->isListShown());
    QTest::keyClick(combo->view(), Qt::Key_Backspace);
    // An empty text is contained in every entry, so plain matching would list them all; clearing
    // has to close the list instead.
    QVERIFY(!combo->isListShown());
    QCOMPARE(combo->currentText(), QString());
    // One signal for the typed letter and one for the Backspace, the latter with an empty text.
    QCOMPARE(edits.count(), 2);
    QCOMPARE(edits.last().at(0).toString(), QString());
}

void HistoryComboBoxTest::arrowShowsEveryEntry()
{
    const QStringList entries = {QStringLiteral("http://b.example/"), QStringLiteral("D:\\Pics\\zmk?!oxffNote"),
                                 QStringLiteral("http://A.example/")};
    std::unique_ptr<HistoryComboBox> combo(makeCombo(entries));
    // Set before the spies exist, and contained in none of the entries, so a list filtered by the
    // edit text would come out empty.
    combo->setEditText(QStringLiteral("typed"));
    QSignalSpy edits(combo.get(), &HistoryComboBox::editChanged);
    QSignalSpy picks(combo.get(), &HistoryComboBox::selectionChanged);

    QTest::keyClick(combo->lineEdit(), Qt::Key_Down, Qt::AltModifier); // the arrow's keyboard path
    QVERIFY(combo->isListShown());
    // Unlike the list offered while typing, this one keeps capitals and the part from the marker
    // on; it is only sorted.
    QCOMPARE(combo->listedItems(),
             (QStringList{QStringLiteral("D:\\Pics\\zmk?!oxffNote"), QStringLiteral("http://A.example/"),
                          QStringLiteral("http://b.example/")}));
    QCOMPARE(combo->currentText(), QStringLiteral("typed"));
    QCOMPARE(edits.count(), 0);
    QCOMPARE(picks.count(), 0);
}

void HistoryComboBoxTest::cancelEmptiesTheList()
{
    std::unique_ptr<HistoryComboBox> combo(makeCombo({QStringLiteral("One"), QStringLiteral("Two")}));
    combo->setEditText(QStringLiteral("kept"));
    QSignalSpy picks(combo.get(), &HistoryComboBox::selectionChanged);
    combo->showPopup();
    QCOMPARE(combo->count(), 2);
    QTest::keyClick(combo->view(), Qt::Key_Escape);
    QVERIFY(!combo->isListShown());
    // Polled because the items may go only after the list has closed.
    QTRY_COMPARE(combo->count(), 0);
    // Emptying the items must not take the edit text with them, nor count as a choice.
    QCOMPARE(combo->currentText(), QStringLiteral("kept"));
    QCOMPARE(picks.count(), 0);
}

void HistoryComboBoxTest::choosingAnItem()
{
    std::unique_ptr<HistoryComboBox> combo(
        makeCombo({QStringLiteral("http://B.example/zmk?!oxff1"), QStringLiteral("http://a.example/")}));
    QSignalSpy picks(combo.get(), &HistoryComboBox::selectionChanged);
    QTest::keyClicks(combo->lineEdit(), QStringLiteral("exa"));
    QCOMPARE(combo->listedItems(),
             (QStringList{QStringLiteral("http://a.example/"), QStringLiteral("http://b.example/")}));

    QTest::keyClick(combo->view(), Qt::Key_Down);
    QTest::keyClick(combo->view(), Qt::Key_Down);
    QTest::keyClick(combo->view(), Qt::Key_Return);
    QVERIFY(!combo->isListShown());
    QCOMPARE(picks.count(), 1);
    // The index counts rows of the sorted list, not entries: the chosen address was appended
    // first, yet reports 1.
    QCOMPARE(picks.first().at(0).toInt(), 1);
    QCOMPARE(combo->currentText(), QStringLiteral("http://b.example/"));
    // Gives a delayed emptying, as after a cancel, time to happen before the count is checked.
    QTest::qWait(20);
    QCOMPARE(combo->count(), 2); // a choice is not a cancel: the list stays until its next use
}

void HistoryComboBoxTest::appendingChangesNoList()
{
    std::unique_ptr<HistoryComboBox> combo(makeCombo({}));
    combo->setEditText(QStringLiteral("x"));
    combo->appendEntry(QStringLiteral("first"));
    combo->appendEntry(QStringLiteral("first")); // the owner decides about duplicates
    QCOMPARE(combo->entries(), (QStringList{QStringLiteral("first"), QStringLiteral("first")}));
    // Entries are stored apart from the combo's own items, so count() stays 0 until a list is
    // asked for.
    QCOMPARE(combo->count(), 0);
    QCOMPARE(combo->currentText(), QStringLiteral("x"));
}

// Supplies main with the application object that widgets need. The moc include after it is
// required because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(HistoryComboBoxTest)
#include "historycombobox_test.moc"
