#pragma once

// Room for a body that grows piece by piece up to a known ceiling (a page
// in memory, an inflated page). QByteArray's own growth doubles the
// capacity and copies into the new block, so a body that stops just past
// 64 MiB holds a block of 128 MiB, half of it written by the copy: twice
// the ceiling at its peak. Growing here instead doubles only up to the
// ceiling, so the largest block is the ceiling itself.

#include <QByteArray>

#include <algorithm>

namespace corvina::net {

// Makes room in buffer for `more` further bytes: at least twice the current
// capacity, never more than ceiling (unless the bytes themselves need it).
inline void ReserveWithin(QByteArray& buffer, qsizetype more, qsizetype ceiling)
{
    const qsizetype needed = buffer.size() + more;
    if (needed <= buffer.capacity())
        return;
    buffer.reserve(std::max(needed, std::min(2 * buffer.capacity(), ceiling)));
}

} // namespace corvina::net
