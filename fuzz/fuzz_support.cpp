/*
 * Turns a fuzzer's raw bytes into numbers and texts, and a failed expectation into an abort. The
 * readers all move one shared position forward, so the order of calls decides which bytes each
 * gets. The split leaves its tail pointing into the caller's data, which must outlive any reader
 * made over it. A message is recognised by trying it against every error format in turn.
 */
#include "fuzz_support.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/errors.h"

namespace fuzzing {

void fail(const std::string& what) {
    std::fprintf(stderr, "fuzz target: %s\n", what.c_str());
    std::fflush(stderr);
    std::abort();
}

int16_t Bytes::i16() {
    // The low byte is read in a statement of its own, because the operands of | have no fixed
    // order. Bytes 34 12 (hex) give 0x1234.
    const auto low = static_cast<uint16_t>(byte());
    return static_cast<int16_t>(low | static_cast<uint16_t>(byte() << 8));
}

int32_t Bytes::i32() {
    uint32_t word = 0;
    for (int i = 0; i < 4; ++i) word |= static_cast<uint32_t>(byte()) << (8 * i);
    return static_cast<int32_t>(word);
}

double Bytes::f64() {
    uint64_t bits = 0;
    for (int i = 0; i < 8; ++i) bits |= static_cast<uint64_t>(byte()) << (8 * i);
    double number = 0;
    // Any bit pattern is let through, so NaN and the infinities can come out.
    std::memcpy(&number, &bits, sizeof number);
    return number;
}

std::string Bytes::text(size_t longest) {
    std::string taken;
    while (taken.size() < longest && !empty()) {
        const auto c = static_cast<char>(byte());
        if (c == '\0') break;
        taken += c;
    }
    return taken;
}

std::string Bytes::rest() {
    std::string taken(reinterpret_cast<const char*>(data_) + at_, size_ - at_);
    at_ = size_;
    return taken;
}

Split splitAtZero(const uint8_t* data, size_t size) {
    const void* zero = std::memchr(data, 0, size);
    // For the five bytes A B 0 C D, length is 2, after is 3 and the tail has 2 bytes.
    const size_t length = zero == nullptr ? size : static_cast<size_t>(static_cast<const uint8_t*>(zero) - data);
    const size_t after = zero == nullptr ? size : length + 1;
    return {std::string(reinterpret_cast<const char*>(data), length), data + after, size - after};
}

namespace {

// The message against a printf format whose only conversions are %s, each any text.
bool matchesFormat(const char* format, const char* message) {
    for (;;) {
        if (format[0] == '%' && format[1] == 's') {
            // Each ending of the message is tried against the rest of the format, the empty one
            // included, so %s may stand for no text at all.
            for (const char* rest = message;; ++rest) {
                if (matchesFormat(format + 2, rest)) return true;
                if (*rest == '\0') return false;
            }
        }
        if (*format != *message) return false;
        if (*format == '\0') return true;
        ++format;
        ++message;
    }
}

// The message without a trailing " at line N".
std::string withoutLine(const std::string& message) {
    const size_t at = message.rfind(" at line ");
    if (at == std::string::npos) return message;
    // 9 is the length of " at line ".
    const std::string number = message.substr(at + 9);
    if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos) return message;
    return message.substr(0, at);
}

}  // namespace

bool isLibraryMessage(const std::string& message) {
    const std::string bare = withoutLine(message);
    for (int32_t code = 0; code < kErrorCount; ++code) {
        const char* format = errorMessageFormat(static_cast<Errors>(code));
        if (matchesFormat(format, bare.c_str()) || matchesFormat(format, message.c_str())) return true;
    }
    return false;
}

}  // namespace fuzzing
