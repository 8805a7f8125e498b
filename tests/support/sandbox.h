#pragma once

#include <QString>
#include <QTemporaryDir>

#include <chrono>
#include <functional>

namespace corvina::test {

// A temporary folder for one test, removed with the object.
class Sandbox final {
public:
    Sandbox();
    // Absolute path, always ending in '/'.
    QString path() const;
    QString file(const QString& name) const { return path() + name; }
    void write(const QString& name, const QByteArray& bytes) const;
    QByteArray read(const QString& name) const;

private:
    QTemporaryDir m_dir;
};

// Polls the predicate until it holds or the time-out passes; returns its last value.
bool waitFor(const std::function<bool()>& predicate, std::chrono::milliseconds timeout = std::chrono::seconds(10));

} // namespace corvina::test
