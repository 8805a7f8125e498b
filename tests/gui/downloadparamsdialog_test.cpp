// The download parameters dialog: the fields it shows, how it reads and
// checks them, what it leaves in its options on OK, on a failed check and
// on Esc, and the window's rule of saving only after OK.

#include "gui/dialogs/downloadparamsdialog.h"
#include "gui/screenshot.h"
#include "settings/settingsstore.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <cstring>

using namespace corvina;
using namespace corvina::gui;
using namespace std::chrono_literals;

namespace {

// Collects the dialog's messages instead of showing them. Each test declares it before the dialog,
// so it outlives the dialog that calls it.
struct Fixture {
    QStringList messages;
    // The lambda captures this object's address, so a copied or moved fixture would still write to
    // the first one's list.
    ShowMessage show = [this](QWidget*, const QString& text) { messages.append(text); };
};

// Children are found by object name, the letter c and the control number: 1002 becomes "c1002".
// The result is null if no such edit exists, and the callers use it unchecked.
QLineEdit* edit(QDialog& dialog, int number)
{
    return dialog.findChild<QLineEdit*>(QStringLiteral("c%1").arg(number));
}

QPushButton* okButton(QDialog& dialog)
{
    return dialog.findChild<QPushButton*>(QStringLiteral("c1023"));
}

// The order here is threads, time-out, minimum, maximum, while the record starts with the two
// sizes. Keep this in mind when adding a call, as all four are plain strings.
void fill(QDialog& dialog, const QString& threads, const QString& timeout, const QString& minSize,
          const QString& maxSize)
{
    edit(dialog, DownloadParamsDialog::kThreadsEdit)->setText(threads);
    edit(dialog, DownloadParamsDialog::kTimeoutEdit)->setText(timeout);
    edit(dialog, DownloadParamsDialog::kMinSizeEdit)->setText(minSize);
    edit(dialog, DownloadParamsDialog::kMaxSizeEdit)->setText(maxSize);
}

// The thread count stored in soft.dat for a site, read from the bytes.
int storedThreads(const QString& path, int site)
{
    QFile file(path);
    // A stored count is 16 bits wide and never negative, so -1 cannot be mistaken for one.
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray bytes = file.readAll();
    std::uint16_t value = 0;
    // The download records lie at the start of the file, 8 bytes per site: four 16-bit values with
    // the thread count third, hence the 4. For site 1 that is byte 12. Going through the bytes
    // keeps this check independent of LoadSettings().
    std::memcpy(&value, bytes.constData() + site * 8 + 4, sizeof value);
    return value;
}

} // namespace

// Each test gives the dialog a starting record, types into its edits, leaves by OK, Enter, Esc or
// the close box, and then looks at params() and the recorded messages. The rule behind them is
// that OK first writes the edits to the dialog's record and then checks them, so a refused value
// is already stored, while Esc alone writes nothing. The last two tests play the calling window,
// which takes the record back and saves the file only after acceptance.
class DownloadParamsDialogTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void showsTheRecordAndItsLabels();
    void readingAndChecking_data();
    void readingAndChecking();
    void enterPressesTheDefaultButton();
    void escAndCloseBoxCancelWithoutStoring();
    void invalidThenEscKeepsValuesInRecordButNotInFile();
    void okSavesTheRecord();
};

void DownloadParamsDialogTest::showsTheRecordAndItsLabels()
{
    Fixture f;
    DownloadParamsDialog dialog(DownloadOptions{100, 65535, 7, 45s}, f.show);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("设置"));
    QCOMPARE(edit(dialog, 1000)->text(), QStringLiteral("100"));
    QCOMPARE(edit(dialog, 1001)->text(), QStringLiteral("65535"));
    QCOMPARE(edit(dialog, 1002)->text(), QStringLiteral("7"));
    QCOMPARE(edit(dialog, 1003)->text(), QStringLiteral("45"));
    QCOMPARE(okButton(dialog)->text(), QStringLiteral("确 定"));
    QVERIFY(okButton(dialog)->isDefault());
    QCOMPARE(dialog.findChildren<QPushButton*>().size(), 1); // no Cancel button

    QStringList labels;
    for (const QLabel* label : dialog.findChildren<QLabel*>())
        labels.append(label->text());
    for (const char16_t* text : {u"图片最小值(K)：", u"图片最大值(K)：", u"线程数(1~15)：", u"超时(S, >=10)："})
        QVERIFY2(labels.contains(QString::fromUtf16(text)), qPrintable(QString::fromUtf16(text)));
    for (int number : {1000, 1001, 1002, 1003})
        QVERIFY(!edit(dialog, number)->accessibleName().isEmpty());

    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    corvina::test::saveScreenshot(&dialog, QStringLiteral("download-params"));
}

// The limits are tried on both sides, then the way text becomes a number. Rejected rows list
// stored values too, since the record is written before the check.
void DownloadParamsDialogTest::readingAndChecking_data()
{
    QTest::addColumn<QString>("threads");
    QTest::addColumn<QString>("timeout");
    QTest::addColumn<QString>("minSize");
    QTest::addColumn<QString>("maxSize");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QList<int>>("stored"); // threads, timeout, min, max

    const QString min = QStringLiteral("0");
    const QString max = QStringLiteral("0");
    QTest::newRow("1 thread") << "1"
                              << "30" << min << max << true << QList<int>{1, 30, 0, 0};
    QTest::newRow("15 threads") << "15"
                                << "30" << min << max << true << QList<int>{15, 30, 0, 0};
    QTest::newRow("0 threads") << "0"
                               << "30" << min << max << false << QList<int>{0, 30, 0, 0};
    QTest::newRow("16 threads") << "16"
                                << "30" << min << max << false << QList<int>{16, 30, 0, 0};
    QTest::newRow("time-out 10") << "5"
                                 << "10" << min << max << true << QList<int>{5, 10, 0, 0};
    QTest::newRow("time-out 9") << "5"
                                << "9" << min << max << false << QList<int>{5, 9, 0, 0};
    QTest::newRow("empty threads") << ""
                                   << "30" << min << max << false << QList<int>{0, 30, 0, 0};
    QTest::newRow("non-numeric threads") << "abc"
                                         << "30" << min << max << false << QList<int>{0, 30, 0, 0};
    QTest::newRow("empty time-out") << "5"
                                    << "" << min << max << false << QList<int>{5, 0, 0, 0};
    // -1 keeps its low 16 bits and becomes 65535, which as an unsigned number is not below 10 and
    // passes.
    QTest::newRow("time-out -1 is 65535") << "5"
                                          << "-1" << min << max << true << QList<int>{5, 65535, 0, 0};
    // The same conversion fails for threads, because 65535 is above 15.
    QTest::newRow("threads -1 is 65535") << "-1"
                                         << "30" << min << max << false << QList<int>{65535, 30, 0, 0};
    // Leading blanks are skipped and reading stops at the first character that is not a digit,
    // giving 12 and 30.
    QTest::newRow("blanks, digits, rest") << "  12abc"
                                          << " 30s" << min << max << true << QList<int>{12, 30, 0, 0};
    // 65537 is 65536 + 1, so the thread count becomes a valid 1; 65536 leaves 0, and it is the
    // time-out that is refused.
    QTest::newRow("low 16 bits") << "65537"
                                 << "65536" << min << max << false << QList<int>{1, 0, 0, 0};
    // The number is 2^32 + 10. Keeping its low bits would give a valid 10, so the expected 0 tells
    // the two readings apart.
    QTest::newRow("beyond 32 bits reads 0") << "5"
                                            << "4294967306" << min << max << false << QList<int>{5, 0, 0, 0};
    // The two sizes are not compared with each other.
    QTest::newRow("min above max") << "5"
                                   << "30"
                                   << "900"
                                   << "100" << true << QList<int>{5, 30, 900, 100};
    // -2 is stored as 65534 and text without digits as 0, both without a message.
    QTest::newRow("sizes unchecked") << "5"
                                     << "30"
                                     << "-2"
                                     << "x" << true << QList<int>{5, 30, 65534, 0};
}

void DownloadParamsDialogTest::readingAndChecking()
{
    QFETCH(QString, threads);
    QFETCH(QString, timeout);
    QFETCH(QString, minSize);
    QFETCH(QString, maxSize);
    QFETCH(bool, accepted);
    QFETCH(QList<int>, stored);

    Fixture f;
    DownloadParamsDialog dialog(DownloadOptions{1, 2, 3, 40s}, f.show);
    dialog.open();
    fill(dialog, threads, timeout, minSize, maxSize);
    okButton(dialog)->click();

    const DownloadOptions& o = dialog.options();
    QCOMPARE((QList<int>{o.threads, int(o.timeout.count()), o.minSizeKiB, o.maxSizeKiB}), stored);
    if (accepted) {
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QVERIFY(!dialog.isVisible());
        QVERIFY(f.messages.isEmpty());
    } else {
        QVERIFY(dialog.isVisible()); // stays open for a correction
        QCOMPARE(f.messages, QStringList{QStringLiteral("参数错误")});
        // A correction is then accepted.
        fill(dialog, QStringLiteral("5"), QStringLiteral("30"), minSize, maxSize);
        okButton(dialog)->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.options().threads, 5);
    }
}

void DownloadParamsDialogTest::enterPressesTheDefaultButton()
{
    Fixture f;
    DownloadParamsDialog dialog(DownloadOptions{0, 0, 5, 30s}, f.show);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QLineEdit* threads = edit(dialog, DownloadParamsDialog::kThreadsEdit);
    threads->setFocus();
    threads->setText(QStringLiteral("0"));
    QTest::keyClick(threads, Qt::Key_Return);
    QCOMPARE(f.messages, QStringList{QStringLiteral("参数错误")});
    threads->setText(QStringLiteral("8"));
    QTest::keyClick(threads, Qt::Key_Return);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(dialog.options().threads, 8);
}

void DownloadParamsDialogTest::escAndCloseBoxCancelWithoutStoring()
{
    const DownloadOptions initial{10, 20, 5, 30s};
    for (bool closeBox : {false, true}) {
        Fixture f;
        DownloadParamsDialog dialog(initial, f.show);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        fill(dialog, QStringLiteral("9"), QStringLiteral("99"), QStringLiteral("1"), QStringLiteral("2"));
        if (closeBox)
            dialog.close();
        else
            QTest::keyClick(&dialog, Qt::Key_Escape);
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QVERIFY(!dialog.isVisible());
        QVERIFY(dialog.options() == initial); // edits alone store nothing
    }
}

void DownloadParamsDialogTest::invalidThenEscKeepsValuesInRecordButNotInFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("soft.dat"));
    SettingsStore store(path);
    store.loadAndRewrite();
    store.setDownloadOptions(kCurrentSite, DownloadOptions{0, 0, 5, 30s});
    QVERIFY(store.save());

    // What the window does for "下载参数设置".
    Fixture f;
    DownloadParamsDialog dialog(store.downloadOptions(kCurrentSite), f.show);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    fill(dialog, QStringLiteral("0"), QStringLiteral("30"), QStringLiteral("0"), QStringLiteral("0"));
    okButton(dialog)->click();
    QCOMPARE(f.messages, QStringList{QStringLiteral("参数错误")});
    QTest::keyClick(&dialog, Qt::Key_Escape);
    const bool accepted = dialog.result() == QDialog::Accepted;
    store.setDownloadOptions(kCurrentSite, dialog.options());
    if (accepted)
        store.save();

    QVERIFY(!accepted);
    QCOMPARE(store.downloadOptions(kCurrentSite).threads, 0); // in the store
    QCOMPARE(storedThreads(path, kCurrentSite), 5);           // not in the file
    QVERIFY(store.save());                                    // the next save of any command
    QCOMPARE(storedThreads(path, kCurrentSite), 0);
}

void DownloadParamsDialogTest::okSavesTheRecord()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("soft.dat"));
    SettingsStore store(path);
    store.loadAndRewrite();
    store.setDownloadOptions(kCurrentSite, DownloadOptions{0, 0, 5, 30s});
    QVERIFY(store.save());

    Fixture f;
    DownloadParamsDialog dialog(store.downloadOptions(kCurrentSite), f.show);
    dialog.open();
    fill(dialog, QStringLiteral("12"), QStringLiteral("60"), QStringLiteral("50"), QStringLiteral("8000"));
    okButton(dialog)->click();
    store.setDownloadOptions(kCurrentSite, dialog.options());
    if (dialog.result() == QDialog::Accepted)
        store.save();

    SettingsStore reloaded(path);
    reloaded.loadAndRewrite();
    QCOMPARE(reloaded.downloadOptions(kCurrentSite), (DownloadOptions{50, 8000, 12, 60s}));
}

QTEST_MAIN(DownloadParamsDialogTest)
#include "downloadparamsdialog_test.moc"
