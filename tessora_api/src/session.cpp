// Start and stop, the one-time set-up call of the system, the choice of a server and its
// version. The start-up counters are atomics outside the stand-in's lock: they count every
// call, faulted or refused ones too.
#include <atomic>
#include <cstring>
#include <string>

#include "call.h"
#include "registry.h"
#include "status.h"
#include "tessora_api.h"
#include "tessora_api_testing.h"

using namespace tessora;

namespace {
std::atomic<int32_t> initializeCalls{0};
std::atomic<int32_t> shutdownCalls{0};
std::atomic<int32_t> inisetcCalls{0};
// Stays set until TessoraStandInFailInitialize turns it off; like the counters it lies outside the
// registry, so TessoraStandInReset leaves it as it is.
std::atomic<bool> failInitialize{false};

// The node an add-server command names, when the command is exactly the one the callers build
// for it: "NODE 200 /ALIAS=NODE__AC /FATAL /T=5".
bool commandNode(const std::string& command, std::string& node) {
    // The part before the first blank is taken as the node, then the whole command is rebuilt and
    // compared, so a doubled blank or another order of options is refused. The node is filled in
    // even when that comparison fails.
    const size_t blank = command.find(' ');
    if (blank == std::string::npos || blank == 0) return false;
    node = command.substr(0, blank);
    return command == node + " 200 /ALIAS=" + aliasOf(node) + " /FATAL /T=5";
}

// Shared body for the default and the selected server; the member to write comes as a pointer to
// member. It is written last, so a refused handle or an injected fault leaves the earlier choice
// standing.
void choose(const char* operation, int16_t server, ERRSTAT* st, int16_t Registry::*choice) {
    Call call(operation, {num(server)});
    if (!call.require(st, "status block")) return;
    if (!call.expect(registry().byHandle(server) != nullptr, "unknown server handle")) {
        return status::set(st, status::kNoServer);
    }
    // Faults without a status value answer 0, though the choice is not made.
    if (const Fault fault = call.fault()) {
        return status::set(st, fault.is(TESSORA_FAULT_STATUS) ? fault.value : 0);
    }
    registry().*choice = server;
    status::set(st, status::kOk);
}

// Needs a size of at least 1. With 128, up to 127 characters are copied and the NUL follows. A
// server without version text gets one from its numbers, so 11 and 3 give "11.3".
void copyVersionText(const Server& server, char* text, int32_t size) {
    std::string version = server.version.text;
    if (version.empty()) {
        version = std::to_string(server.version.major) + "." + std::to_string(server.version.minor);
    }
    const size_t used = version.size() < static_cast<size_t>(size - 1)
                            ? version.size()
                            : static_cast<size_t>(size - 1);
    std::memcpy(text, version.data(), used);
    text[used] = '\0';
}

}  // namespace

extern "C" {

int32_t DaInitialize(int32_t flags) {
    initializeCalls.fetch_add(1);
    Call call("DaInitialize", {num(flags)});
    if (!call.expectEqual(flags, 0, "flags")) return 0;
    // An injected fault decides before failInitialize is looked at. Without one, 1 means started
    // and 0 means failed.
    if (const Fault fault = call.fault()) return fault.is(TESSORA_FAULT_STATUS) ? fault.value : 0;
    return failInitialize.load() ? 0 : 1;
}

void DaShutdown(void) {
    shutdownCalls.fetch_add(1);
    Call call("DaShutdown", {});
    // There is no result or status block to carry a fault, so the answer is dropped.
    call.fault();
}

void INISETC(void) {
    inisetcCalls.fetch_add(1);
    Call call("INISETC", {});
    call.fault();
}

int16_t DaLookupAlias(const char* alias) {
    Call call("DaLookupAlias", {cstr(alias)});
    if (!call.require(alias, "alias")) return 0;
    if (const Fault fault = call.fault()) {
        return fault.is(TESSORA_FAULT_STATUS) ? static_cast<int16_t>(fault.value) : int16_t{0};
    }
    return registry().handleOfAlias(alias);
}

// Answers a handle counted from 1, 0 when the call is refused or faulted, and -1 with
// kNodeNotFound when no server is loaded for the node.
int16_t DaAddServer(const char* command, ERRSTAT* st) {
    Call call("DaAddServer", {cstr(command)});
    if (!call.require(command, "command") || !call.require(st, "status block")) return 0;
    std::string node;
    if (!call.expect(commandNode(command, node),
                     "command is not \"%s 200 /ALIAS=%s__AC /FATAL /T=5\"")) {
        status::set(st, status::kBadCommand);
        return 0;
    }
    if (const Fault fault = call.fault()) {
        status::set(st, fault.is(TESSORA_FAULT_STATUS) ? fault.value : 0);
        return 0;
    }
    if (registry().byNode(node) == nullptr) {
        status::set(st, status::kNodeNotFound);
        return -1;
    }
    status::set(st, status::kOk);
    return registry().add(node);
}

void DaSetDefaultServer(int16_t server, ERRSTAT* st) {
    choose("DaSetDefaultServer", server, st, &Registry::preferred);
}

void DaSelectServer(int16_t server, ERRSTAT* st) {
    choose("DaSelectServer", server, st, &Registry::selected);
}

void GETDBVERSION(int32_t* value, int32_t* major, int32_t* minor, char* text, int32_t size) {
    Call call("GETDBVERSION", {num(size)});
    const bool given = call.require(value, "value") && call.require(major, "major") &&
                       call.require(minor, "minor") && call.require(text, "text");
    // The size has to be exactly 128, not merely large enough; on refusal no output is written.
    if (!given || !call.expectEqual(size, 128, "text size")) return;
    if (const Fault fault = call.fault()) {
        // A status fault writes value alone; major, minor and text keep what the caller had in
        // them, as they do when no server is found below.
        if (fault.is(TESSORA_FAULT_STATUS)) {
            *value = fault.value;
            return;
        }
        *value = 0;
        *major = *minor = TESSORA_NO_VALUE;
        text[0] = '\0';
        return;
    }
    const Server* server = call.server();
    if (server == nullptr) {
        *value = status::kNoServer;
        return;
    }
    *value = 0;
    *major = server->version.major;
    *minor = server->version.minor;
    copyVersionText(*server, text, size);
}

TessoraStandInCounters TessoraStandInGetCounters(void) {
    return TessoraStandInCounters{initializeCalls.load(), shutdownCalls.load(),
                                  inisetcCalls.load()};
}

void TessoraStandInFailInitialize(int32_t fail) { failInitialize.store(fail != 0); }

}  // extern "C"
