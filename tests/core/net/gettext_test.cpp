// GetText and InflateBody on responses built in memory.

#include "net/httpclient.h"
#include "nettestsupport.h"

#include <zlib.h>

using namespace corvina;
using corvina::test::gzipBytes;

namespace {

// Exercises the way from body bytes to text without any server. GetText inflates a compressed body
// when asked to, cuts it at the markers, decodes the characters and resolves entities; a plain
// body goes straight to decoding. InflateBody is the step below it: it appends to the caller's
// buffer, and returns false for broken input or output beyond its bound while keeping what it has
// inflated. TryGetText adds a page limit and reports an exceeded limit as no value, where GetText
// gives an empty text.
HttpResponse plainResponse(const QByteArray& body, const QString& headers = QStringLiteral("HTTP/1.1 200 OK\r\n\r\n"))
{
    HttpResponse r;
    r.headers = headers;
    r.body = body;
    return r;
}

HttpResponse gzipResponse(const QByteArray& plain)
{
    HttpResponse r =
        plainResponse(gzipBytes(plain), QStringLiteral("HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\n\r\n"));
    // FetchOnce derives this flag from the header text; no exchange runs here, so it is set by
    // hand to agree with the header.
    r.compressed = true;
    return r;
}

const QByteArray kGbkZhong("\xD6\xD0", 2);      // 中 in GBK
const QByteArray kUtf8Zhong("\xE4\xB8\xAD", 3); // 中 in UTF-8
const QByteArray kBig5Ti("\xB4\xFA", 2);        // 測 in Big5

} // namespace

TEST(GetText, EncodingChoice)
{
    struct Case {
        const char* name;
        QString headers;
        QByteArray body;
        int flags;
        QString expected;
    };
    const QString plainHeaders = QStringLiteral("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n\r\n");
    const QString gbkHeaders = QStringLiteral("HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=GBK\r\n\r\n");
    // Without flags the bytes are read as GBK. A charset=GBK header beats the flags, and among the
    // flags the lower one wins: 2 | 8 reads E4 B8 AD as UTF-8 and never as Big5. Flag 16 copes
    // with both UTF-8 and GBK bytes. In the entity row "&amp;lt;" first turns into "&lt;" and then
    // into "<", so entities produced by decoding are resolved too.
    const Case cases[] = {
        {"no flag: GBK", plainHeaders, kGbkZhong, 0, QStringLiteral("中")},
        {"flag 2: UTF-8", plainHeaders, kUtf8Zhong, 2, QStringLiteral("中")},
        {"charset=GBK wins over flag 2", gbkHeaders, kGbkZhong, 3, QStringLiteral("中")},
        {"2 before 8", plainHeaders, kUtf8Zhong, 2 | 8, QStringLiteral("中")},
        {"8 before 16", plainHeaders, kBig5Ti, 8 | 16, QStringLiteral("測")},
        {"16 with UTF-8 bytes", plainHeaders, kUtf8Zhong, 16, QStringLiteral("中")},
        {"16 with GBK bytes", plainHeaders, kGbkZhong, 16, QStringLiteral("中")},
        {"entities decoded last", plainHeaders, "a &amp;lt; b &quot;c&quot;", 0, QStringLiteral("a < b \"c\"")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetText(plainResponse(c.body, c.headers), c.flags), c.expected) << c.name;
}

TEST(GetText, CompressedBodyIsInflatedAndCutAfterwards)
{
    // Both markers occur twice. The result " LIST " lies between the second start marker and the
    // first end marker, so neither " one " nor " x " may show up.
    HttpResponse r = gzipResponse("head window.picList one window.picList LIST photoidsList x photoidsList tail");
    r.startMarker = "window.picList";
    r.endMarker = "photoidsList";
    EXPECT_EQ(GetText(r, kTextInflate), QStringLiteral(" LIST "));

    // Without the inflate flag the compressed bytes are taken as they are.
    EXPECT_FALSE(GetText(r, 0).contains(QStringLiteral("LIST")));
}

TEST(GetText, PlainBodyIsNotCutAgain)
{
    // Plain bodies were cut while reading; GetText leaves them alone.
    HttpResponse r = plainResponse("a window.picList b");
    // A second cut would leave only " b", so the full text below shows that none took place.
    r.startMarker = "window.picList";
    EXPECT_EQ(GetText(r, 1), QStringLiteral("a window.picList b"));
}

TEST(InflateBody, Wrappers)
{
    const QByteArray plain = corvina::test::bodyPattern(100000);

    QByteArray out = "prefix:";
    const QByteArray gz = gzipBytes(plain);
    EXPECT_TRUE(InflateBody(gz.constData(), static_cast<std::size_t>(gz.size()), out));
    EXPECT_EQ(out, "prefix:" + plain); // appends

    QByteArray zlibWrapped(static_cast<qsizetype>(compressBound(static_cast<uLong>(plain.size()))), '\0');
    // compress uses this variable both ways: it reads the room available and writes back the real
    // length, to which the buffer is then shortened.
    uLongf zlen = static_cast<uLongf>(zlibWrapped.size());
    ASSERT_EQ(compress(reinterpret_cast<Bytef*>(zlibWrapped.data()), &zlen,
                       reinterpret_cast<const Bytef*>(plain.constData()), static_cast<uLong>(plain.size())),
              Z_OK);
    zlibWrapped.truncate(static_cast<qsizetype>(zlen));
    out.clear();
    // The call is the same as for gzip; the caller does not say which wrapper the data has.
    EXPECT_TRUE(InflateBody(zlibWrapped.constData(), zlen, out));
    EXPECT_EQ(out, plain);
}

TEST(InflateBody, BrokenStreamsFail)
{
    const QByteArray plain = corvina::test::bodyPattern(50000);
    const QByteArray gz = gzipBytes(plain);

    QByteArray out;
    // Half of the stream is valid but never reaches its end. The result is false, yet the output
    // holds a true beginning of the plain data.
    EXPECT_FALSE(InflateBody(gz.constData(), static_cast<std::size_t>(gz.size() / 2), out)) << "truncated";
    EXPECT_FALSE(out.isEmpty()) << "keeps what was inflated";
    EXPECT_TRUE(plain.startsWith(out));

    out.clear();
    EXPECT_FALSE(InflateBody("not compressed at all", 21, out));
    // No input at all counts as a failure, not as an empty body.
    EXPECT_FALSE(InflateBody("", 0, out));
}

TEST(InflateBody, OutputIsBounded)
{
    // A stream that inflates to one byte more than the bound: about 260 KB
    // compressed, 256 MiB + 1 inflated.
    z_stream s{};
    // The value 31 is the largest window, 15, plus 16, which tells zlib to write a gzip wrapper.
    ASSERT_EQ(deflateInit2(&s, Z_BEST_SPEED, Z_DEFLATED, 31, 8, Z_RLE), Z_OK); // RLE: quick on zeros
    const QByteArray zeros(1 << 20, '\0');
    QByteArray bomb;
    QByteArray chunk(1 << 16, '\0');
    // Compresses one block and collects the output. A completely filled chunk means that more may
    // be waiting, so the loop runs until deflate leaves some room; the part of the chunk in use is
    // its size minus avail_out.
    auto pump = [&](const char* data, std::size_t size, int flush) {
        s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
        s.avail_in = static_cast<uInt>(size);
        do {
            s.next_out = reinterpret_cast<Bytef*>(chunk.data());
            s.avail_out = static_cast<uInt>(chunk.size());
            deflate(&s, flush);
            bomb.append(chunk.constData(), chunk.size() - static_cast<qsizetype>(s.avail_out));
        } while (s.avail_out == 0);
    };
    // The bound of 256 MiB divided by blocks of 1 MiB gives 256 rounds, which reach the bound
    // exactly.
    for (std::size_t i = 0; i < kMaxInflatedBytes / zeros.size(); ++i)
        pump(zeros.constData(), static_cast<std::size_t>(zeros.size()), Z_NO_FLUSH);
    // This byte is the one beyond the bound. Z_FINISH also closes the stream properly, so the
    // failure below comes from the size and not from a missing end.
    pump("x", 1, Z_FINISH);
    deflateEnd(&s);
    ASSERT_LT(bomb.size(), 2 * 1024 * 1024);

    QByteArray out;
    EXPECT_FALSE(InflateBody(bomb.constData(), static_cast<std::size_t>(bomb.size()), out));
    EXPECT_EQ(static_cast<std::size_t>(out.size()), kMaxInflatedBytes) << "stopped at the bound";
    // Its room grew up to the bound and no further (not to twice it).
    EXPECT_LE(static_cast<std::size_t>(out.capacity()), kMaxInflatedBytes);
}

// A page that inflates beyond the page limit fails; the text of what was
// inflated up to the limit must not reach the parsers. A stream that breaks
// off is still read as far as it goes.
TEST(TryGetText, PageOverTheInflateLimitFails)
{
    z_stream s{};
    ASSERT_EQ(deflateInit2(&s, Z_BEST_SPEED, Z_DEFLATED, 31, 8, Z_RLE), Z_OK);
    const QByteArray albums = QByteArray("{id:1,name:'a'},").repeated(1 << 16); // 1 MiB of entries
    QByteArray bomb;
    QByteArray chunk(1 << 16, '\0');
    auto pump = [&](const QByteArray& data, int flush) {
        s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
        s.avail_in = static_cast<uInt>(data.size());
        do {
            s.next_out = reinterpret_cast<Bytef*>(chunk.data());
            s.avail_out = static_cast<uInt>(chunk.size());
            deflate(&s, flush);
            bomb.append(chunk.constData(), chunk.size() - static_cast<qsizetype>(s.avail_out));
        } while (s.avail_out == 0);
    };
    // As many whole blocks as the page limit holds, followed by one more byte and a proper end of
    // stream.
    for (std::size_t i = 0; i < kMaxPageTextBytes / static_cast<std::size_t>(albums.size()); ++i)
        pump(albums, Z_NO_FLUSH);
    pump("x", Z_FINISH);
    deflateEnd(&s);

    HttpResponse r;
    r.headers = QStringLiteral("HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\n\r\n");
    r.compressed = true;
    r.body = bomb;
    // The missing value lets a caller tell an oversized page from an empty one; GetText returns
    // the same empty text for both.
    EXPECT_FALSE(TryGetText(r, kTextInflate).has_value());
    EXPECT_EQ(GetText(r, kTextInflate), QString());

    // Exactly at the limit is still a page.
    r.body = gzipBytes(QByteArray(static_cast<qsizetype>(kMaxPageTextBytes), 'a'));
    const std::optional<QString> full = TryGetText(r, kTextInflate);
    ASSERT_TRUE(full.has_value());
    // The limit itself is allowed. Each "a" is one byte and becomes one character, so the text
    // length can be compared with the byte limit.
    EXPECT_EQ(static_cast<std::size_t>(full->size()), kMaxPageTextBytes);

    // Cut short: the text inflated so far, as before.
    const QByteArray whole = gzipBytes(QByteArray("abcdefgh").repeated(4096));
    // Half of the compressed bytes has no end of stream. Unlike an oversized page this still gives
    // a text, and only its beginning is checked, since how much can be inflated depends on the
    // compressed data.
    r.body = whole.first(whole.size() / 2);
    const std::optional<QString> partial = TryGetText(r, kTextInflate);
    ASSERT_TRUE(partial.has_value());
    EXPECT_TRUE(partial->startsWith(QStringLiteral("abcdefgh")));
}
