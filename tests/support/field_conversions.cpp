#include "support/field_conversions.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <mutex>

#include "tessora_api.h"

namespace testing_support {
namespace {

struct State {
    std::mutex lock;
    std::vector<FieldTextCall> texts;
    std::vector<FieldReadCall> reads;
    FieldFormat::Writer writer;
    FieldFormat::Reader reader;
};

State& state() {
    static State shared;
    return shared;
}

template <typename Function>
Function next(const char* name) {
    // The client library's own definition, the one after this executable's.
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

}  // namespace

FieldFormat::FieldFormat(Writer writer, Reader reader) {
    std::lock_guard<std::mutex> guard(state().lock);
    state().texts.clear();
    state().reads.clear();
    state().writer = std::move(writer);
    state().reader = std::move(reader);
}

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

using testing_support::state;

// Exported from the executable, so that the shared library's calls bind here.
#define FIELD_CONVERSION extern "C" __attribute__((visibility("default")))

FIELD_CONVERSION void I2ASCIIDB(int32_t rec, int32_t tag, int32_t value, char* text, int32_t size,
                                int16_t* length, ERRSTAT* st) {
    testing_support::FieldFormat::Writer writer;
    {
        std::lock_guard<std::mutex> guard(state().lock);
        state().texts.push_back({rec, tag, value, size});
        writer = state().writer;
    }
    if (!writer) {
        using Real = void (*)(int32_t, int32_t, int32_t, char*, int32_t, int16_t*, ERRSTAT*);
        static const Real real = testing_support::next<Real>("I2ASCIIDB");
        real(rec, tag, value, text, size, length, st);
        return;
    }
    const testing_support::FieldText answer = writer(rec, tag, value);
    const size_t written = std::min(answer.text.size(), static_cast<size_t>(std::max(size, 0)));
    std::memcpy(text, answer.text.data(), written);
    *length = answer.length;
    *st = ERRSTAT{answer.error, 0, {0, 0}};
}

FIELD_CONVERSION void ASCIIDB2I(int32_t rec, int32_t tag, const char* text, int32_t length,
                                int32_t* value, ERRSTAT* st) {
    testing_support::FieldFormat::Reader reader;
    {
        std::lock_guard<std::mutex> guard(state().lock);
        state().reads.push_back({rec, tag, std::string(text, static_cast<size_t>(length))});
        reader = state().reader;
    }
    if (!reader) {
        using Real = void (*)(int32_t, int32_t, const char*, int32_t, int32_t*, ERRSTAT*);
        static const Real real = testing_support::next<Real>("ASCIIDB2I");
        real(rec, tag, text, length, value, st);
        return;
    }
    const testing_support::FieldRead answer =
        reader(rec, tag, std::string(text, static_cast<size_t>(length)));
    *value = answer.value;
    *st = ERRSTAT{answer.error, 0, {0, 0}};
}
