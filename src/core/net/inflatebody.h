#pragma once

// Inflating of gzip- and zlib-wrapped bodies with a bound on the output.

#include <QByteArray>

#include <cstddef>

namespace corvina {

enum class InflateResult {
    Complete, // the stream ended properly
    Damaged,  // not a stream, or it broke off; out keeps what was inflated
    TooLarge, // the output reached limit; out holds exactly limit bytes
};

// Inflates data, appending at most limit bytes to out. Window bits 47: a
// 15-bit window with automatic detection of a zlib or gzip header.
InflateResult InflateBounded(const char* data, std::size_t length, QByteArray& out, std::size_t limit);

} // namespace corvina
