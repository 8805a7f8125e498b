// Qt's own texts in the window are Chinese whatever the system's locale:
// the program's start-up loads Qt's zh_CN catalogues.

#include "gui/qttranslations.h"

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

using namespace corvina::gui;

namespace {

// A button text without its keyboard mnemonic ("是(&Y)" -> "是").
QString Plain(QString text)
{
    text.remove(QRegularExpression(QStringLiteral("\\(&.\\)|&")));
    return text;
}

} // namespace

class QtTranslationsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // An English system: the catalogues are loaded all the same.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        QVERIFY(installQtTranslations());
    }

    void messageBoxButtons()
    {
        QMessageBox box;
        box.setText(QStringLiteral("模式转换未完成,是否中断?"));
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        QCOMPARE(Plain(box.button(QMessageBox::Yes)->text()), QStringLiteral("是"));
        QCOMPARE(Plain(box.button(QMessageBox::No)->text()), QStringLiteral("否"));

        QMessageBox ok;
        ok.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        QCOMPARE(Plain(ok.button(QMessageBox::Ok)->text()), QStringLiteral("确定"));
        QCOMPARE(Plain(ok.button(QMessageBox::Cancel)->text()), QStringLiteral("取消"));
    }

    void dialogButtons()
    {
        QDialogButtonBox buttons(QDialogButtonBox::Save | QDialogButtonBox::Open);
        QCOMPARE(Plain(buttons.button(QDialogButtonBox::Save)->text()), QStringLiteral("保存"));
        QCOMPARE(Plain(buttons.button(QDialogButtonBox::Open)->text()), QStringLiteral("打开"));
    }
};

QTEST_MAIN(QtTranslationsTest)
#include "qttranslations_test.moc"
