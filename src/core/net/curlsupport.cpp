/*
 * Sets up libcurl once and grows its string lists.
 */
#include "net/curlsupport.h"

namespace corvina::net {

void ensureCurlGlobalInit()
{
    static const CURLcode once = curl_global_init(CURL_GLOBAL_ALL);
    (void)once;
}

bool slistAppend(Slist& list, const char* line)
{
    curl_slist* grown = curl_slist_append(list.get(), line);
    if (!grown)
        return false;
    (void)list.release();
    // A non-empty list keeps its head, which reset would free without the release.
    list.reset(grown);
    return true;
}

} // namespace corvina::net
