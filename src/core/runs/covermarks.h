#pragma once

// Which albums of one album list have their cover file already, fetched by
// an earlier preview fill of that list: the next fill asks only for the
// others. The fill's fetchers mark on their threads; locked inside.

#include <QSet>

#include <mutex>

namespace corvina {

class CoverMarks final {
public:
    bool has(int index) const
    {
        std::lock_guard lock(m_mutex);
        return m_fetched.contains(index);
    }
    void mark(int index)
    {
        std::lock_guard lock(m_mutex);
        m_fetched.insert(index);
    }

private:
    mutable std::mutex m_mutex;
    QSet<int> m_fetched;
};

} // namespace corvina
