#pragma once

// The cause of a failure a watch run met, from the text the HTTP client,
// the download pool or a parser gave it: what the run's record counts by
// kind and what the exit status and the notification tell.

#include "ledger/watchruns.h"

#include <QString>

namespace corvina {

enum class FailureKind { Busy, NotFound, Login, Disk, Network, Other };

// The kind of a failure text ("服务器繁忙（HTTP 503）（已重试5次）", "HTTP 404",
// "写入文件失败", "连接超时", ...).
FailureKind KindOfFailure(const QString& reason);
// Adds one failure of that kind.
void CountFailure(WatchFailures& failures, FailureKind kind);

} // namespace corvina
