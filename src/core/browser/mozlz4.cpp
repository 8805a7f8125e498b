#include "browser/mozlz4.h"

#ifdef CORVINA_HAVE_LZ4
#include <lz4.h>
#endif

namespace corvina {

bool CanDecodeMozLz4()
{
#ifdef CORVINA_HAVE_LZ4
    return true;
#else
    return false;
#endif
}

QByteArray DecodeMozLz4(const QByteArray& file, QString* error, qsizetype maxBytes)
{
    static const QByteArray kMagic("mozLz40\0", 8);
    auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return QByteArray();
    };
    if (file.size() < 12 || !file.startsWith(kMagic))
        return fail(QStringLiteral("不是 Firefox 的会话文件（mozLz40）"));
    const auto* p = reinterpret_cast<const unsigned char*>(file.constData()) + 8;
    const quint32 size = quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
    if (qsizetype(size) > maxBytes || size > quint32(0x7fffffff))
        return fail(QStringLiteral("会话文件声称的大小不合理（%1 字节）").arg(size));
#ifdef CORVINA_HAVE_LZ4
    QByteArray out(qsizetype(size), Qt::Uninitialized);
    const int got = LZ4_decompress_safe(file.constData() + 12, out.data(), int(file.size() - 12), int(size));
    if (got < 0 || quint32(got) != size)
        return fail(QStringLiteral("会话文件已损坏（LZ4 数据与声称的大小 %1 字节不符）").arg(size));
    return out;
#else
    return fail(QStringLiteral("此版本不能读取 Firefox 的会话文件（没有 LZ4）"));
#endif
}

} // namespace corvina
