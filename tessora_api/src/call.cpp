/*
 * Gives the API functions their common frame: constructing a Call takes the registry's lock,
 * counts the operation and logs it with its arguments, and the lock is held until the object is
 * destroyed. The text helpers build those arguments before the constructor runs, so they must cope
 * with null pointers and bad lengths that are only checked later. After that a function checks its
 * arguments, asks for a fault and only then looks for the server. Counters, log, misuse list and
 * fault rules all live in the shared registry, which is why they are touched under the lock.
 */
#include "call.h"

#include <cstdio>
#include <cstring>

#include "registry.h"
#include "tessora_api_testing.h"

namespace tessora {
namespace {

constexpr int32_t kLoggedTextLimit = 600;
constexpr int32_t kLoggedListLimit = 100000;

// Matches the whole name, with * standing for any run of characters, even none. For "GET*LEVEL"
// and "GETWRITELEVEL" the star tries longer and longer runs until the rest, "LEVEL", fits.
bool matches(const char* pattern, const char* name) {
    if (*pattern == '\0') return *name == '\0';
    if (*pattern == '*') {
        for (const char* rest = name;; ++rest) {
            if (matches(pattern + 1, rest)) return true;
            if (*rest == '\0') return false;
        }
    }
    // At the end of the name the comparison fails before name + 1 is formed, so the recursion
    // stays inside the string.
    return *pattern == *name && matches(pattern + 1, name + 1);
}

void quote(std::string& out, const char* text, size_t length) {
    out += '"';
    for (size_t i = 0; i < length; ++i) {
        // Without the unsigned type, bytes from 0x80 up could be negative and be escaped as
        // control characters.
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte == '"' || byte == '\\') {
            out += '\\';
            out += static_cast<char>(byte);
        } else if (byte < 0x20 || byte == 0x7F) {
            char escaped[8];
            // Keeps a log entry on one line: a newline is written as \x0A.
            std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            out += escaped;
        } else {
            out += static_cast<char>(byte);
        }
    }
    out += '"';
}

}  // namespace

std::string num(int64_t value) { return std::to_string(value); }

std::string text(const char* text, int32_t length) {
    if (text == nullptr) return "null";
    if (length < 0) return "?";
    const auto shown = static_cast<size_t>(length < kLoggedTextLimit ? length : kLoggedTextLimit);
    std::string out;
    // Reads no further than the first NUL, the given length or 600 bytes, whichever comes first.
    quote(out, text, strnlen(text, shown));
    return out;
}

std::string cstr(const char* text) {
    if (text == nullptr) return "null";
    std::string out;
    quote(out, text, strnlen(text, kLoggedTextLimit));
    return out;
}

std::string list(const int32_t* values, int32_t count) {
    if (values == nullptr) return "null";
    // An implausible count is logged as [?] without reading the array.
    if (count < 0 || count > kLoggedListLimit) return "[?]";
    std::string out = "[";
    for (int32_t i = 0; i < count; ++i) {
        if (i > 0) out += ',';
        out += std::to_string(values[i]);
    }
    return out + "]";
}

bool validLengthCode(int32_t code) {
    return code == TESSORA_LENGTH_INT32 || code == TESSORA_LENGTH_INT16 || code > 0;
}

// Expects a code that validLengthCode accepts; another negative number would turn into a huge
// size.
size_t bytesOf(int32_t lengthCode) {
    if (lengthCode == TESSORA_LENGTH_INT32) return 4;
    if (lengthCode == TESSORA_LENGTH_INT16) return 2;
    return static_cast<size_t>(lengthCode);
}

Call::Call(const char* operation, std::initializer_list<std::string> arguments)
    : guard_(registry().lock), operation_(operation) {
    Registry& state = registry();
    // Counted before the log limit is tested, so the counters stay right when the log is full.
    ++state.calls;
    ++state.counts[operation];
    if (state.log.size() >= Registry::kLogLimit) return;
    std::string line = operation;
    for (const std::string& argument : arguments) line += ' ' + argument;
    state.log.push_back(std::move(line));
}

void Call::misuse(const std::string& what) {
    const std::string message = std::string(operation_) + ": " + what;
    registry().misuse.push_back(message);
    std::fprintf(stderr, "tessora stand-in: misuse: %s\n", message.c_str());
}

bool Call::require(const void* pointer, const char* name) {
    if (pointer == nullptr) misuse(std::string("null ") + name);
    return pointer != nullptr;
}

bool Call::expectEqual(int64_t got, int64_t wanted, const char* name) {
    if (got != wanted) {
        misuse(std::string(name) + " is " + std::to_string(got) + ", callers give " +
               std::to_string(wanted));
    }
    return got == wanted;
}

bool Call::expect(bool holds, const char* what) {
    if (!holds) misuse(what);
    return holds;
}

bool Call::expectLengthCode(int32_t code) {
    if (!validLengthCode(code)) {
        misuse("length code " + std::to_string(code) + " is none of -1, -3, n > 0");
    }
    return validLengthCode(code);
}

Fault Call::fault(bool reportsLength) {
    Registry& state = registry();
    Fault answer;
    for (FaultRule& rule : state.faults) {
        // Skipped before it is counted, so calls that report no length do not use up the rule's
        // nth match.
        if (rule.kind == TESSORA_FAULT_LENGTH && !reportsLength) continue;
        if (!matches(rule.pattern.c_str(), operation_)) continue;
        // Matching rules go on counting even after an earlier one has answered. With two rules
        // that both have nth 1, the first answers the first call while the second reaches 1
        // unused, and so never fires.
        ++rule.seen;
        // The first rule in the list wins; nth 0 means that each matching call qualifies.
        if (!answer && (rule.nth == 0 || rule.seen == rule.nth)) {
            answer = Fault{rule.kind, rule.value};
            ++state.fired;
        }
    }
    return answer;
}

Server* Call::server() { return registry().current(); }

}  // namespace tessora
