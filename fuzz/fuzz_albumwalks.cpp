// Both album list walks over any page text: every album handed over has a
// title that is one plain name, and they are numbered in order.
//
// The walk is called on the text directly: the services and the hosts are
// made once for the whole run, and the data call a hidden album makes is
// given up before any exchange (the request's abandon flag is set), as a
// failed call is, so the album is dropped without the network.

#include "fuzzsupport.h"
#include "net/cookiejar.h"
#include "service/albumparsers.h"
#include "service/servicerequests.h"
#include "state/services.h"
#include "text/pathguard.h"

#include <atomic>

namespace {

using namespace corvina;

// What every input shares: made at the first input, kept to the end.
struct Walks {
    fuzz::SilentUi ui;
    CookieJar cookies;
    Services services{fuzz::ServiceAppFolder(), cookies, &ui};
    PageContext page = fuzz::PrepareServices(services);
    std::atomic<bool> giveUp{true};
};

Walks& Shared()
{
    static Walks* walks = new Walks; // left to the process's end, as libFuzzer leaves the target
    return *walks;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Quiet();
    if (size < 1)
        return 0;
    Walks& walks = Shared();
    PageContext page = walks.page; // no failure of an earlier input
    AlbumList albums;
    AlbumOwner owner;
    owner.memberName = QStringLiteral("demo");
    AlbumListing listing{page, albums, owner, walks.ui};
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
    if (data[0] & 1) {
        HttpRequest request = MakePageRequest();
        request.abandon = &walks.giveUp;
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
