#include "browser/storecopy.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

namespace corvina {

StoreCopy::StoreCopy(const QString& path)
{
    const QString shown = QDir::toNativeSeparators(path);
    if (!QFileInfo(path).isFile()) {
        m_error = QStringLiteral("没有找到 Cookie 数据库：%1").arg(shown);
        return;
    }
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("无法建立临时文件夹");
        return;
    }
    const QString copy = m_dir.filePath(QStringLiteral("cookies.db"));
    if (!QFile::copy(path, copy)) {
        m_error = QStringLiteral("无法读取 Cookie 数据库：%1").arg(shown);
        return;
    }
    for (const char* log : {"-wal", "-journal"}) {
        const QString from = path + QLatin1String(log);
        if (QFileInfo(from).isFile())
            QFile::copy(from, copy + QLatin1String(log));
    }
    // The copies are ours: opened for writing, so SQLite may take the log in.
    for (const QString& f : QDir(m_dir.path()).entryList(QDir::Files))
        QFile::setPermissions(m_dir.filePath(f), QFile::ReadOwner | QFile::WriteOwner);
    sqlite3* db = nullptr;
    const QByteArray name = QFile::encodeName(copy);
    if (sqlite3_open_v2(name.constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        m_error = QStringLiteral("Cookie 数据库已损坏，无法读取：%1").arg(shown);
        return;
    }
    // A damaged file opens; the first read says so.
    if (sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        m_error = QStringLiteral("Cookie 数据库已损坏，无法读取：%1").arg(shown);
        return;
    }
    m_db = db;
}

StoreCopy::~StoreCopy()
{
    if (m_db)
        sqlite3_close(m_db);
}

} // namespace corvina
