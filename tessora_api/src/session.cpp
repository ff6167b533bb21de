// The stand-in's start and stop, and the one-time set-up call of its users. It serves one
// process and keeps its state in atomics, since hosts call it from several threads.
#include <atomic>

#include "tessora_api.h"
#include "tessora_api_testing.h"

namespace {
std::atomic<int32_t> initializeCalls{0};
std::atomic<int32_t> shutdownCalls{0};
std::atomic<int32_t> inisetcCalls{0};
std::atomic<bool> failInitialize{false};
std::atomic<bool> running{false};
}  // namespace

extern "C" {

int32_t DaInitialize(int32_t /*flags*/) {
    initializeCalls.fetch_add(1);
    if (failInitialize.load()) return 0;
    running.store(true);
    return 1;
}

void DaShutdown(void) {
    shutdownCalls.fetch_add(1);
    running.store(false);
}

void INISETC(void) { inisetcCalls.fetch_add(1); }

TessoraStandInCounters TessoraStandInGetCounters(void) {
    return TessoraStandInCounters{initializeCalls.load(), shutdownCalls.load(), inisetcCalls.load()};
}

void TessoraStandInFailInitialize(int32_t fail) { failInitialize.store(fail != 0); }

}  // extern "C"
