#pragma once

// Helpers shared by the net layer's tests: one stand-in server per test
// program, request-log queries and small byte fixtures.

#include "net/httpclient.h"
#include "support/standinserver.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <gtest/gtest.h>

namespace corvina::test {

// The stand-in, started on first use and kept for the whole test program.
StandinServer& netServer();
// "http://fx.localhost:<port><path>" (or another host under *.localhost).
QString fxUrl(const QString& path, const QString& host = QStringLiteral("fx.localhost"));
// A request with short time-outs, fit for tests.
HttpRequest fxRequest(const QString& path, std::uint32_t timeoutMs = 3000);
// Log entries whose request target contains the text.
QList<QJsonObject> loggedRequests(const QString& targetContains);
// A token unique within the test program, to tell requests apart in the log.
QString uniqueTag();
// gzip-wrapped bytes.
QByteArray gzipBytes(const QByteArray& plain);
// The repeating pattern /fx/body serves.
QByteArray bodyPattern(qsizetype size);

} // namespace corvina::test
