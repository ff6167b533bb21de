// One call of the client interface: it holds the stand-in's lock for its whole length, is
// logged and counted, checks the rules its callers keep (recording misuse), and asks whether an
// injected fault answers it.
#ifndef TESSORA_CALL_H
#define TESSORA_CALL_H

#include <cstdint>
#include <initializer_list>
#include <mutex>
#include <string>

#include "model.h"

namespace tessora {

struct Fault {
    int32_t kind = 0;  // TESSORA_FAULT_*, 0 for none
    int32_t value = 0;
    explicit operator bool() const { return kind != 0; }
    bool is(int32_t wanted) const { return kind == wanted; }
};

// Arguments as the call log writes them.
std::string num(int64_t value);
std::string text(const char* text, int32_t length);
std::string cstr(const char* text);
std::string list(const int32_t* values, int32_t count);

class Call {
public:
    Call(const char* operation, std::initializer_list<std::string> arguments);
    Call(const Call&) = delete;
    Call& operator=(const Call&) = delete;

    // Each returns whether the rule holds, recording misuse when it does not.
    bool require(const void* pointer, const char* name);
    bool expectEqual(int64_t got, int64_t wanted, const char* name);
    bool expect(bool holds, const char* what);
    bool expectLengthCode(int32_t code);

    // The fault that answers this call, if one does. A length fault only answers calls that
    // report a length or count.
    Fault fault(bool reportsLength = false);
    Server* server();

private:
    void misuse(const std::string& what);

    std::lock_guard<std::mutex> guard_;
    const char* operation_;
};

bool validLengthCode(int32_t code);
size_t bytesOf(int32_t lengthCode);

}  // namespace tessora

#endif
