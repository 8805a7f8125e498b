#pragma once

// The platform's code-page conversions behind text/encoding.h: one
// implementation per platform (codepages_icu.cpp on Linux, codepages_win.cpp
// on Windows), both held to the same tests. Callers cut the input at the
// first zero and the output at a zero; these only convert.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace corvina {

// Bytes of code page 936, 950, 51949 or 65001 (not empty) as UTF-16.
// Invalid sequences become U+FFFD, each without swallowing a following byte
// that starts a character of its own; an unknown code page gives an empty
// text. Safe to call from any thread.
QString CodePageBytesToWide(QByteArrayView bytes, int codePage);

// GBK (Windows 936) bytes of the text; a character GBK lacks, including a
// surrogate pair or a lone surrogate, becomes one '?', never a look-alike.
QByteArray WideToGbkBytes(QStringView text);

} // namespace corvina
