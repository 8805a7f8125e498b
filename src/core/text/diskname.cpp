/*
 * Compares names through a key that ignores case.
 */
#include "text/diskname.h"

namespace corvina {

QString DiskNameKey(QStringView name)
{
    return name.toString().toCaseFolded().toUpper().toCaseFolded();
}

bool SameDiskName(QStringView a, QStringView b)
{
    // Identical texts return before either key is built.
    return a == b || DiskNameKey(a) == DiskNameKey(b);
}

} // namespace corvina
