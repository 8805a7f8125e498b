#include "settings/siteoptions.h"

namespace corvina {

DownloadOptions RepairedDownloadOptions(DownloadOptions options)
{
    // The same repair loading applies to the file's records (settingsfile.cpp).
    const DownloadOptions defaults;
    if (options.threads <= 0 || options.threads > DownloadOptions::kMaxThreads)
        options.threads = defaults.threads;
    if (options.timeout < DownloadOptions::kMinTimeout)
        options.timeout = defaults.timeout;
    return options;
}

} // namespace corvina
