#pragma once

// The album list parsers of the photo service. Both run on the album list
// thread: they fetch the member's pages one request at a time, hand every
// album at once to AddListedAlbum (so the grid fills while they read), set
// the owner's folder (and, on the main host, the member name) and return
// early when the run is asked to stop (PageContext::stopRequested),
// checked after every album handed over. Network
// failures end a parser silently; the albums handed over until then stay.

#include "service/pagecontext.h"
#include "state/albumlist.h"
#include "state/albumowner.h"

#include <QString>
#include <QStringView>

namespace corvina {

struct HttpRequest;

// One album list run's listing: its page fetches, the list it fills, the
// owner the pages name and where the albums are shown. All of it belongs
// to the list run's thread until the run returns it.
struct AlbumListing {
    PageContext& page;
    AlbumList& albums;
    AlbumOwner& owner;
    UserInterface& ui;
};

// An address on the main photo host: a member's home page or any page that
// names the member. Shows "输入网址有误，应该输入相册网址或首页网址" when the
// page names no member.
void ParseMainHostAlbums(AlbumListing& listing, const QString& address);
// An address on a member's own host (member name + per-member host suffix).
void ParseMemberHostAlbums(AlbumListing& listing, const QString& address);

// The walks over an already fetched text, used by the parsers above and
// usable on their own (benchmarks, tests). Both cost time linear in the
// text. WalkMainHostAlbumList makes the album data call with request for
// entries without a photo list address. Returns false when it stopped on
// a stop request.
bool WalkMainHostAlbumList(AlbumListing& listing, QStringView listText, HttpRequest& request);
bool WalkMemberHostAlbumPage(AlbumListing& listing, QStringView pageText);

// Reads a signed decimal number the way the C runtime's atoi does: leading
// white space skipped, an optional sign, digits up to the first non-digit;
// no digits give 0; values beyond 32 bits are clamped.
int ReadDecimal(QStringView text);

} // namespace corvina
