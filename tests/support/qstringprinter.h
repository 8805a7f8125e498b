#pragma once

// Readable GoogleTest failure messages for Qt strings: the text in quotes
// instead of the object's bytes. In the global namespace, QString's own,
// so that argument-dependent lookup finds it.

#include <QString>

#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}
