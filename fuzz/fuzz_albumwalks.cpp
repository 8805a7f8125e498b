// Both album list walks over any page text: every album handed over has a
// title that is one plain name.

#include "fuzzsupport.h"
#include "service/albumparsers.h"
#include "service/servicerequests.h"
#include "state/appstate.h"
#include "text/pathguard.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace corvina;
    fuzz::Quiet();
    if (size < 1)
        return 0;
    fuzz::SilentUi ui;
    AppState state(fuzz::ServiceAppFolder(), &ui);
    fuzz::PrepareState(state);
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
    if (data[0] & 1) {
        HttpRequest request = MakePageRequest();
        request.connectTimeout = request.readTimeout = std::chrono::milliseconds(1000);
        request.retryDelay = std::chrono::seconds(0); // the failed data calls would each wait a second
        FUZZ_CHECK(WalkMainHostAlbumList(state, text, request));
    } else {
        FUZZ_CHECK(WalkMemberHostAlbumPage(state, text));
    }
    for (int i = 0, n = state.albums->size(); i < n; ++i) {
        const std::optional<AlbumRecord> album = state.albums->at(i);
        FUZZ_CHECK(album.has_value());
        FUZZ_CHECK(IsPlainName(album->title));
        FUZZ_CHECK(album->index == i);
    }
    return 0;
}
