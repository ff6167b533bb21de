/*
 * Records the field conversions that reach the hooks and answers them with the functions of the
 * current FieldFormat. The hooks are set during static initialisation, and they share one
 * mutex-guarded state with FieldFormat and the query functions. The records outlive the
 * FieldFormat that was in force, until the next one or clearFieldCalls empties them.
 */
#include "support/field_conversions.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "tessora_api.h"
#include "tessora_api_testing.h"

namespace testing_support {
namespace {

struct State {
    std::mutex lock;
    std::vector<FieldTextCall> texts;
    std::vector<FieldReadCall> reads;
    FieldFormat::Writer writer;
    FieldFormat::Reader reader;
};

// Built on first use, so a conversion made during static initialisation finds it ready.
State& state() {
    static State shared;
    return shared;
}

int32_t writeField(int32_t rec, int32_t tag, int32_t value, char* text, int32_t size,
                   int16_t* length, ERRSTAT* st);
int32_t readField(int32_t rec, int32_t tag, const char* text, int32_t length, int32_t* value,
                  ERRSTAT* st);

// From the start of the process: every conversion the library asks for is recorded.
const bool hooked = [] {
    TessoraStandInSetFieldConversionHooks(&writeField, &readField);
    return true;
}();

}  // namespace

FieldFormat::FieldFormat(Writer writer, Reader reader) {
    std::lock_guard<std::mutex> guard(state().lock);
    state().texts.clear();
    state().reads.clear();
    state().writer = std::move(writer);
    state().reader = std::move(reader);
}

// Removes whatever functions are installed, even another object's, so the lifetimes of two
// FieldFormats must not overlap.
FieldFormat::~FieldFormat() {
    std::lock_guard<std::mutex> guard(state().lock);
    state().writer = nullptr;
    state().reader = nullptr;
}

void clearFieldCalls() {
    std::lock_guard<std::mutex> guard(state().lock);
    state().texts.clear();
    state().reads.clear();
}

std::vector<FieldTextCall> fieldTextCalls() {
    std::lock_guard<std::mutex> guard(state().lock);
    return state().texts;
}

std::vector<FieldReadCall> fieldReadCalls() {
    std::lock_guard<std::mutex> guard(state().lock);
    return state().reads;
}

}  // namespace testing_support

namespace testing_support {
namespace {

// Answers while a FieldFormat is alive; otherwise the client library goes on with the call.
int32_t writeField(int32_t rec, int32_t tag, int32_t value, char* text, int32_t size,
                   int16_t* length, ERRSTAT* st) {
    // Copied under the lock but called outside it, so the function may itself use fieldTextCalls
    // or clearFieldCalls without locking the mutex twice.
    FieldFormat::Writer writer;
    {
        std::lock_guard<std::mutex> guard(state().lock);
        state().texts.push_back({rec, tag, value, size});
        writer = state().writer;
    }
    if (!writer) return 0;
    const FieldText answer = writer(rec, tag, value);
    // A negative size counts as 0. A text of 10 characters with size 4 writes 4 bytes and no
    // terminator, while the reported length stays whatever the answer says.
    const size_t written = std::min(answer.text.size(), static_cast<size_t>(std::max(size, 0)));
    std::memcpy(text, answer.text.data(), written);
    *length = answer.length;
    *st = ERRSTAT{answer.error, 0, {0, 0}};
    return 1;
}

int32_t readField(int32_t rec, int32_t tag, const char* text, int32_t length, int32_t* value,
                  ERRSTAT* st) {
    FieldFormat::Reader reader;
    {
        std::lock_guard<std::mutex> guard(state().lock);
        // The length sets the end of the text, so no terminator is needed.
        state().reads.push_back({rec, tag, std::string(text, static_cast<size_t>(length))});
        reader = state().reader;
    }
    if (!reader) return 0;
    const FieldRead answer = reader(rec, tag, std::string(text, static_cast<size_t>(length)));
    *value = answer.value;
    *st = ERRSTAT{answer.error, 0, {0, 0}};
    return 1;
}

}  // namespace
}  // namespace testing_support
