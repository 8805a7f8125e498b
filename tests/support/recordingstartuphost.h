#pragma once

#include "startup/startupsequencer.h"

#include <QStringList>

#include <mutex>

namespace corvina::test {

// A StartupHost that records each call as one line, in order. Thread-safe:
// the start-up worker calls it while the test reads it.
//
// Lines: "configured <names joined by |> <selectIndex>", "finished",
// "link <page>", "notice <text>", "open <url>", "exit <code>",
// "version <text>".
class RecordingStartupHost final : public StartupHost {
public:
    void configurationObtained(const QStringList& names, int selectIndex) override
    {
        record(QStringLiteral("configured %1 %2").arg(names.join(QLatin1Char('|'))).arg(selectIndex));
    }
    void startupFinished() override { record(QStringLiteral("finished")); }
    void showUpdateLink(const QString& updatePage) override { record(QStringLiteral("link ") + updatePage); }
    void showUpdateNotice(const QString& text) override { record(QStringLiteral("notice ") + text); }
    void openUpdatePage(const QString& url) override { record(QStringLiteral("open ") + url); }
    void exitProgram(int code) override { record(QStringLiteral("exit %1").arg(code)); }
    void setVersionLine(const QString& text) override { record(QStringLiteral("version ") + text); }

    QStringList events() const
    {
        std::lock_guard lock(m_mutex);
        return m_events;
    }

private:
    void record(const QString& line)
    {
        std::lock_guard lock(m_mutex);
        m_events.append(line);
    }

    mutable std::mutex m_mutex;
    QStringList m_events;
};

} // namespace corvina::test
