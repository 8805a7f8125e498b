#pragma once

// Fixture base for test suites that talk to the stand-in service: one
// stand-in process per suite, started before its first test and stopped
// after its last. Base is the fixture it extends (::testing::Test unless a
// suite builds on a fixture of its own).

#include "support/standinserver.h"

#include <gtest/gtest.h>

#include <memory>

namespace corvina::test {

template <class Base = ::testing::Test> class StandinSuite : public Base {
public:
    static void SetUpTestSuite() { s_server = std::make_unique<StandinServer>(); }
    static void TearDownTestSuite() { s_server.reset(); }

protected:
    static StandinServer& server() { return *s_server; }

private:
    static inline std::unique_ptr<StandinServer> s_server;
};

} // namespace corvina::test
