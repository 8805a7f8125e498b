// The file name settings dialog: what it shows, the 38-character cut, the
// values of the two choices, the folder mode check, the naming help
// message, and OK against Esc.

#include "gui/dialogs/filenamesettingsdialog.h"
#include "gui/screenshot.h"
#include "settings/siteoptions.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <optional>

using namespace corvina;
using namespace corvina::gui;
using Dialog = FileNameSettingsDialog;

namespace {

// Keeps the messages the dialog would show. The callback points back to this object, so it must
// stay in place and outlive the dialog.
struct Fixture {
    QStringList messages;
    ShowMessage show = [this](QWidget*, const QString& text) { messages.append(text); };
};

// Looks for the object name, such as "c1016", and the widget type together: a control that exists
// as another type gives null, just like a missing one.
template <typename T> T* control(QDialog& dialog, int number)
{
    return dialog.findChild<T*>(QStringLiteral("c%1").arg(number));
}

NamingOptions sample()
{
    NamingOptions s;
    s.filePrefix = QStringLiteral("?3_");
    s.fileSuffix = QStringLiteral("_b");
    s.replaceFrom = QStringLiteral("a|b");
    s.replaceTo = QStringLiteral("c|d");
    s.folderPrefix = QStringLiteral("相册?9-");
    s.folderSuffix = QStringLiteral("-end");
    s.nameSource = NameSource::Number;
    s.folderNaming = FolderNaming::NoFolder;
    return s;
}

// The text each edit writes.
const QString& textOf(const NamingOptions& s, int number)
{
    switch (number) {
    case Dialog::kFilePrefixEdit:
        return s.filePrefix;
    case Dialog::kFileSuffixEdit:
        return s.fileSuffix;
    case Dialog::kReplaceFromEdit:
        return s.replaceFrom;
    case Dialog::kReplaceToEdit:
        return s.replaceTo;
    case Dialog::kFolderPrefixEdit:
        return s.folderPrefix;
    default:
        return s.folderSuffix;
    }
}

// -1 for none, the enum's value otherwise (the table columns below).
template <typename Choice> int choiceNumber(std::optional<Choice> choice)
{
    return choice ? int(*choice) : -1;
}
template <typename Choice> std::optional<Choice> choiceOf(int number)
{
    return number < 0 ? std::nullopt : std::optional<Choice>(static_cast<Choice>(number));
}

const int kEdits[] = {Dialog::kFilePrefixEdit, Dialog::kFileSuffixEdit,   Dialog::kReplaceFromEdit,
                      Dialog::kReplaceToEdit,  Dialog::kFolderPrefixEdit, Dialog::kFolderSuffixEdit};

} // namespace

// Every test starts from sample() or a variation of it, changes controls by number and reads the
// result from settings(). As the tests show, OK copies texts and choices into the dialog's record,
// then checks the folder mode; if that fails, the dialog stays open with the copied values kept.
// Leaving without pressing OK changes nothing. slotOf() and kEdits let the text tests run the same
// steps over all six edits.
class FileNameSettingsDialogTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void showsTheRecord();
    void storedChoicesCheckTheirButtons_data();
    void storedChoicesCheckTheirButtons();
    void okWithoutChangesStoresTheSameRecord();
    void textsAreCutTo38Characters_data();
    void textsAreCutTo38Characters();
    void choicesStoreTheirValues_data();
    void choicesStoreTheirValues();
    void folderModeMustBeChosen();
    void escAndCloseBoxStoreNothing();
    void namingHelpShowsSixteenLinesInOneBox();
};

void FileNameSettingsDialogTest::showsTheRecord()
{
    Fixture f;
    const NamingOptions s = sample();
    Dialog dialog(s, f.show);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("设置"));
    for (int number : kEdits) {
        auto* edit = control<QLineEdit>(dialog, number);
        QVERIFY(edit);
        QCOMPARE(edit->text(), textOf(s, number));
        QVERIFY(!edit->accessibleName().isEmpty());
    }
    auto* ok = control<QPushButton>(dialog, Dialog::kOkButton);
    QCOMPARE(ok->text(), QStringLiteral("确 定"));
    QVERIFY(ok->isDefault());
    QCOMPARE(dialog.findChildren<QPushButton*>().size(), 1); // no Cancel button
    QVERIFY(control<QLabel>(dialog, Dialog::kHelpLink)->text().contains(QStringLiteral("前后缀说明")));

    QStringList groups;
    for (const QGroupBox* box : dialog.findChildren<QGroupBox*>())
        groups.append(box->title());
    QCOMPARE(groups, (QStringList{QStringLiteral("文件名"), QStringLiteral("相册路径(相册名)")}));

    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    corvina::test::saveScreenshot(&dialog, QStringLiteral("file-name-settings"));
}

void FileNameSettingsDialogTest::storedChoicesCheckTheirButtons_data()
{
    QTest::addColumn<int>("nameSource");
    QTest::addColumn<int>("folderName");
    QTest::addColumn<int>("checkedSource"); // control number, 0 for none
    QTest::addColumn<int>("checkedFolder");
    QTest::newRow("description, album") << 0 << 0 << 1016 << 1019;
    QTest::newRow("number, none") << 1 << 1 << 1017 << 1020;
    QTest::newRow("address") << 2 << 0 << 1018 << 1019;
    QTest::newRow("values no button stands for") << -1 << -1 << 0 << 0;
}

void FileNameSettingsDialogTest::storedChoicesCheckTheirButtons()
{
    QFETCH(int, nameSource);
    QFETCH(int, folderName);
    QFETCH(int, checkedSource);
    QFETCH(int, checkedFolder);
    Fixture f;
    NamingOptions s = sample();
    s.nameSource = choiceOf<NameSource>(nameSource);
    s.folderNaming = choiceOf<FolderNaming>(folderName);
    Dialog dialog(s, f.show);
    for (int number : {1016, 1017, 1018})
        QCOMPARE(control<QRadioButton>(dialog, number)->isChecked(), number == checkedSource);
    for (int number : {1019, 1020})
        QCOMPARE(control<QRadioButton>(dialog, number)->isChecked(), number == checkedFolder);
}

void FileNameSettingsDialogTest::okWithoutChangesStoresTheSameRecord()
{
    Fixture f;
    const NamingOptions s = sample();
    Dialog dialog(s, f.show);
    dialog.open();
    control<QPushButton>(dialog, Dialog::kOkButton)->click();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QVERIFY(f.messages.isEmpty());
    QVERIFY(dialog.naming() == s);
}

// The cut is tried at, just above and well above the limit, which counts UTF-16 units and not
// bytes.
void FileNameSettingsDialogTest::textsAreCutTo38Characters_data()
{
    QTest::addColumn<QString>("entered");
    QTest::addColumn<QString>("stored");
    const QString fifty = QStringLiteral("0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMN");
    // Ten digits, 26 small letters and 14 capitals make 50; the first 38 end in "AB".
    QTest::newRow("50 characters") << fifty << fifty.left(38);
    QTest::newRow("38 characters") << fifty.left(38) << fifty.left(38);
    QTest::newRow("39 characters") << fifty.left(39) << fifty.left(38);
    QTest::newRow("empty") << QString() << QString();
    const QString chinese = QString(40, QChar(u'图'));
    // Chinese characters take one unit each, so 38 of them remain, as with Latin letters.
    QTest::newRow("40 Chinese characters") << chinese << chinese.left(38);
    // A character outside the BMP across the limit is dropped whole.
    const QString pair = QString(37, QLatin1Char('a')) + QString::fromUtf16(u"\U0001F600");
    // 37 letters and a two-unit character make 39 units. A cut at 38 would split the pair, so the
    // stored text ends after 37.
    QTest::newRow("no half surrogate pair") << pair << pair.left(37);
}

void FileNameSettingsDialogTest::textsAreCutTo38Characters()
{
    QFETCH(QString, entered);
    QFETCH(QString, stored);
    for (int number : kEdits) {
        Fixture f;
        Dialog dialog(sample(), f.show);
        dialog.open();
        control<QLineEdit>(dialog, number)->setText(entered);
        control<QPushButton>(dialog, Dialog::kOkButton)->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(textOf(dialog.naming(), number), stored);
    }
}

// Each row clicks one button and expects the other group to keep its starting value.
void FileNameSettingsDialogTest::choicesStoreTheirValues_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("nameSource");
    QTest::addColumn<int>("folderName");
    // The sample starts at "序号" (1) and "无" (1).
    QTest::newRow("描述") << 1016 << 0 << 1;
    QTest::newRow("序号") << 1017 << 1 << 1;
    QTest::newRow("网址") << 1018 << 2 << 1;
    // The folder value goes from 1 to 0 while the name source stays at 1.
    QTest::newRow("相册名") << 1019 << 1 << 0;
    // This button is already checked; clicking it again must not clear the choice.
    QTest::newRow("无") << 1020 << 1 << 1;
}

void FileNameSettingsDialogTest::choicesStoreTheirValues()
{
    QFETCH(int, button);
    QFETCH(int, nameSource);
    QFETCH(int, folderName);
    Fixture f;
    Dialog dialog(sample(), f.show);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QTest::mouseClick(control<QRadioButton>(dialog, button), Qt::LeftButton);
    control<QPushButton>(dialog, Dialog::kOkButton)->click();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(choiceNumber(dialog.naming().nameSource), nameSource);
    QCOMPARE(choiceNumber(dialog.naming().folderNaming), folderName);
}

void FileNameSettingsDialogTest::folderModeMustBeChosen()
{
    Fixture f;
    NamingOptions s = sample();
    s.folderNaming = std::nullopt; // a stored value no button stands for
    Dialog dialog(s, f.show);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    control<QLineEdit>(dialog, Dialog::kFilePrefixEdit)->setText(QStringLiteral("new_"));
    control<QPushButton>(dialog, Dialog::kOkButton)->click();

    // One range message; the dialog stays open; the entered values are
    // already in the naming, the folder mode still none.
    QCOMPARE(f.messages.size(), 1);
    QVERIFY(f.messages.front().contains(QLatin1Char('0')) && f.messages.front().contains(QLatin1Char('1')));
    QVERIFY(dialog.isVisible());
    QCOMPARE(dialog.naming().filePrefix, QStringLiteral("new_"));
    QCOMPARE(dialog.naming().folderNaming, std::nullopt);

    // Leaving with Esc keeps them in the record the window takes back.
    QTest::keyClick(&dialog, Qt::Key_Escape);
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QCOMPARE(dialog.naming().filePrefix, QStringLiteral("new_"));

    // Choosing a mode lets OK through.
    Dialog second(s, f.show);
    second.open();
    control<QRadioButton>(second, Dialog::kNoFolderRadio)->click();
    control<QPushButton>(second, Dialog::kOkButton)->click();
    QCOMPARE(second.result(), int(QDialog::Accepted));
    QCOMPARE(second.naming().folderNaming, FolderNaming::NoFolder);
    QCOMPARE(f.messages.size(), 1);
}

void FileNameSettingsDialogTest::escAndCloseBoxStoreNothing()
{
    const NamingOptions s = sample();
    for (bool closeBox : {false, true}) {
        Fixture f;
        Dialog dialog(s, f.show);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        control<QLineEdit>(dialog, Dialog::kFolderSuffixEdit)->setText(QStringLiteral("changed"));
        control<QRadioButton>(dialog, Dialog::kByAddressRadio)->click();
        if (closeBox)
            dialog.close();
        else
            QTest::keyClick(&dialog, Qt::Key_Escape);
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QVERIFY(dialog.naming() == s);
    }
}

void FileNameSettingsDialogTest::namingHelpShowsSixteenLinesInOneBox()
{
    Fixture f;
    Dialog dialog(sample(), f.show);
    auto* link = control<QLabel>(dialog, Dialog::kHelpLink);
    // Emits the label's own signal, so the test needs neither a visible window nor the position of
    // the link within the text.
    Q_EMIT link->linkActivated(QStringLiteral("#"));
    QCOMPARE(f.messages.size(), 1);
    // The help comes as one message with line breaks, so splitting it gives the line count. Only
    // the first, the eighth and the last line are compared in full.
    const QStringList lines = f.messages.front().split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), 16);
    QCOMPARE(lines.front(), QStringLiteral("设置前后缀，可以在图片本来的文件名前后加上指定的字符"));
    QCOMPARE(lines[7], QStringLiteral("转义字符如下（问号为英文的问号，相册名的转义字符只支持?1,?3,?9）："));
    QCOMPARE(lines.back(), QStringLiteral("?9:相册在列表中的序号(格式为：0001,0002,0003...)"));
    // Following the help link must not act as OK.
    QVERIFY(dialog.result() != QDialog::Accepted);
}

QTEST_MAIN(FileNameSettingsDialogTest)
#include "filenamesettingsdialog_test.moc"
