#include "stand_in_fixture.h"

#include <algorithm>
#include <sstream>

namespace {

// Asks for the length first, then fetches the text into a buffer one byte longer for the closing
// zero, which is cut off again.
std::string callLog() {
    const int32_t length = TessoraStandInCallLog(nullptr, 0);
    std::string log(static_cast<size_t>(length) + 1, '\0');
    TessoraStandInCallLog(log.data(), static_cast<int32_t>(log.size()));
    log.resize(static_cast<size_t>(length));
    return log;
}

}  // namespace

std::vector<std::string> loggedOperations() {
    std::vector<std::string> operations;
    std::istringstream lines(callLog());
    // The operation is the text before the first blank; a line without a blank is taken whole.
    for (std::string line; std::getline(lines, line);)
        operations.push_back(line.substr(0, line.find(' ')));
    return operations;
}

std::vector<std::string> loggedCalls(const std::string& operation) {
    std::vector<std::string> calls;
    std::istringstream lines(callLog());
    for (std::string line; std::getline(lines, line);)
        if (line.substr(0, line.find(' ')) == operation) calls.push_back(line);
    return calls;
}

const std::vector<InjectedFault>& injectedFaults() {
    static const std::vector<InjectedFault> faults = {
        {TESSORA_FAULT_STATUS, -555, "status -555"},
        {TESSORA_FAULT_NO_VALUE, 0, "no value"},
        {TESSORA_FAULT_LENGTH, 1, "length 1"},
        {TESSORA_FAULT_LENGTH, 32000, "length 32000"},
    };
    return faults;
}

std::string FailedCall::label() const {
    return operation + " #" + std::to_string(nth) + ": " + fault.label;
}

void failEachCallInTurn(const std::function<void()>& freshServer,
                        const std::function<void(const FailedCall*)>& scenario) {
    TessoraStandInReset();
    freshServer();
    // Null tells the scenario that nothing fails, so it can insist on full success.
    scenario(nullptr);
    const std::vector<std::string> operations = loggedOperations();
    StandInTest::expectNoMisuse();
    ASSERT_FALSE(operations.empty());
    for (size_t call = 0; call < operations.size(); ++call) {
        const std::string& operation = operations[call];
        // Turns the position in the log into a count per operation: in A, B, A the third call is A
        // #2.
        const auto nth = static_cast<int32_t>(
            std::count(operations.begin(), operations.begin() + static_cast<std::ptrdiff_t>(call) + 1,
                       operation));
        for (const InjectedFault& fault : injectedFaults()) {
            TessoraStandInReset();
            freshServer();
            TessoraStandInFail(operation.c_str(), nth, fault.kind, fault.value);
            const FailedCall failed{operation, nth, fault};
            SCOPED_TRACE(failed.label());
            scenario(&failed);
            StandInTest::expectNoMisuse();
        }
    }
}
