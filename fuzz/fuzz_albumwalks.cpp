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
        request.dwConnectTimeout = request.dwReadTimeout = 1000;
        request.byRetryDelay = 0; // the failed data calls would each wait a second
        FUZZ_CHECK(WalkMainHostAlbumList(state, text, request));
    } else {
        FUZZ_CHECK(WalkMemberHostAlbumPage(state, text));
    }
    for (int i = 0, n = state.m_pAlbums->size(); i < n; ++i) {
        const std::optional<ST_PERLISTRECORD> album = state.m_pAlbums->at(i);
        FUZZ_CHECK(album.has_value());
        FUZZ_CHECK(IsPlainName(album->strTitle));
        FUZZ_CHECK(album->nIndex == i);
    }
    return 0;
}
