// Both album list walks over any page text: every album handed over has a
// title that is one plain name.

#include "fuzzsupport.h"
#include "net/cookiejar.h"
#include "service/albumparsers.h"
#include "service/servicerequests.h"
#include "state/services.h"
#include "text/pathguard.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace corvina;
    fuzz::Quiet();
    if (size < 1)
        return 0;
    fuzz::SilentUi ui;
    CookieJar cookies;
    Services services(fuzz::ServiceAppFolder(), cookies, &ui);
    PageContext page = fuzz::PrepareServices(services);
    AlbumList albums;
    AlbumOwner owner;
    owner.memberName = QStringLiteral("demo");
    AlbumListing listing{page, albums, owner, ui};
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
    if (data[0] & 1) {
        HttpRequest request = MakePageRequest();
        request.connectTimeout = request.readTimeout = std::chrono::seconds(1);
        request.retryDelay = std::chrono::seconds(0); // the failed data calls would each wait a second
        FUZZ_CHECK(WalkMainHostAlbumList(listing, text, request));
    } else {
        FUZZ_CHECK(WalkMemberHostAlbumPage(listing, text));
    }
    for (int i = 0, n = albums.size(); i < n; ++i) {
        const std::optional<AlbumRecord> album = albums.at(i);
        FUZZ_CHECK(album.has_value());
        FUZZ_CHECK(IsPlainName(album->title));
        FUZZ_CHECK(album->index == i);
    }
    return 0;
}
