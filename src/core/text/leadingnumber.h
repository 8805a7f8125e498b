#pragma once

// Reading a number typed into a plain edit field.

#include <QStringView>

namespace corvina {

// Reads a signed decimal number at the start of text, the way the C
// runtime's atoi does: leading white space, then one optional sign, then the
// digits up to the first character that is not a decimal digit ("12abc" is
// 12). Text without digits, and a number outside the signed 32-bit range,
// read as 0.
int LeadingInteger(QStringView text);

} // namespace corvina
