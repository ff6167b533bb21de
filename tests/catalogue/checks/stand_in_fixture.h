// A stand-in server per test, loaded from a JSON text; each test ends with the stand-in having
// seen no call against the client library's rules.
#ifndef CATALOGUE_CHECKS_STAND_IN_FIXTURE_H
#define CATALOGUE_CHECKS_STAND_IN_FIXTURE_H

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/ole_auto.h"
#include "tessora_api_testing.h"

class StandInTest : public ::testing::Test {
public:
    void SetUp() override { TessoraStandInReset(); }
    void TearDown() override { expectNoMisuse(); }

    static void loadServer(const char* node, const std::string& json) {
        char error[512] = {};
        ASSERT_EQ(TessoraStandInLoadServer(node, json.c_str(), error, sizeof error), 0) << error;
    }
    static void expectNoMisuse() {
        char messages[4096] = {};
        EXPECT_EQ(TessoraStandInMisuse(messages, sizeof messages), 0) << messages;
    }
};

// The stand-in's call log, one operation a line, without arguments.
std::vector<std::string> loggedOperations();
// The whole log line of each call of `operation`, its arguments included.
std::vector<std::string> loggedCalls(const std::string& operation);

// The client library's faults a fault loop makes each call answer in turn.
struct InjectedFault {
    int32_t kind;
    int32_t value;
    const char* label;
};
const std::vector<InjectedFault>& injectedFaults();

// One client call made to fail: the nth call of the operation, answering the fault.
struct FailedCall {
    std::string operation;
    int32_t nth;
    InjectedFault fault;

    bool is(const char* name, int32_t which, int32_t kind) const {
        return operation == name && nth == which && fault.kind == kind;
    }
    std::string label() const;
    // False when the fault did not apply (a length fault on a call that reports none).
    static bool fired() { return TessoraStandInFaultsFired() > 0; }
};

// Runs `scenario` on a fresh server (made by `freshServer`) to learn the client calls of its
// successful run, then once for each of those calls and each injected fault, with that call
// failing. `scenario` gets null on the successful run. Every run must leave no misuse.
void failEachCallInTurn(const std::function<void()>& freshServer,
                        const std::function<void(const FailedCall*)>& scenario);

#endif
