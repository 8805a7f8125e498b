#pragma once

// Small RAII wrappers around libcurl handles and the one-time library set-up.
// Internal to the net layer.

#include <curl/curl.h>

#include <memory>

namespace corvina::net {

// Initialises libcurl once per process (thread-safe); every entry point that
// creates a curl handle calls it first. The library is never cleaned up:
// curl_global_cleanup would have to come after the last handle of every
// Network and cookie jar, which may be destroyed in any order at exit.
void ensureCurlGlobalInit();

struct EasyDeleter {
    void operator()(CURL* h) const { curl_easy_cleanup(h); }
};
using EasyHandle = std::unique_ptr<CURL, EasyDeleter>;

struct SlistDeleter {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};
using Slist = std::unique_ptr<curl_slist, SlistDeleter>;

struct UrlDeleter {
    void operator()(CURLU* u) const { curl_url_cleanup(u); }
};
using UrlHandle = std::unique_ptr<CURLU, UrlDeleter>;

// Appends a line to a list held by a Slist; false when curl runs out of memory.
bool slistAppend(Slist& list, const char* line);

} // namespace corvina::net
