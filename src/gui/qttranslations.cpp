#include "gui/qttranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace corvina::gui {

namespace {

// Loads one catalogue from Qt's translation folder into a translator owned
// by the application. False when it is not there.
bool installCatalogue(const QString& name, const QLocale& locale)
{
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (!translator->load(locale, name, QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    return true;
}

} // namespace

bool installQtTranslations()
{
    if (!QCoreApplication::instance())
        return false;
    const QLocale chinese(QLocale::Chinese, QLocale::SimplifiedChineseScript, QLocale::China);
    const bool base = installCatalogue(QStringLiteral("qtbase"), chinese);
    installCatalogue(QStringLiteral("qtwebengine"), chinese); // only when the browser's texts are installed
    return base;
}

} // namespace corvina::gui
