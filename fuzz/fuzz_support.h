// What every fuzz target shares: the failure that stops the fuzzer (or the replay), a reader of
// the input's bytes, and the check that a script's message is one of the library's texts.
#ifndef FUZZ_FUZZ_SUPPORT_H
#define FUZZ_FUZZ_SUPPORT_H

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace fuzzing {

// Prints what went wrong and aborts: libFuzzer and the replay both report an abort as a
// finding, with the input that made it.
[[noreturn]] void fail(const std::string& what);
inline void check(bool holds, const std::string& what) {
    if (!holds) fail(what);
}

// The input's bytes from the front, each read once; past the end every read gives zeros and
// empty texts, so a short input still makes a whole case.
class Bytes {
public:
    Bytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool empty() const { return at_ >= size_; }
    uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
    int16_t i16();
    int32_t i32();
    double f64();
    // Up to `longest` bytes, ended early by a zero byte (consumed).
    std::string text(size_t longest);
    // Everything not read yet.
    std::string rest();

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

// The input cut at its first zero byte: the text before, the bytes after.
struct Split {
    std::string text;
    const uint8_t* tail;
    size_t tailSize;
};
Split splitAtZero(const uint8_t* data, size_t size);

// True when the message is one of the 45 error texts with its arguments filled in, with or
// without the " at line N" suffix.
bool isLibraryMessage(const std::string& message);
inline void checkMessage(const std::string& message, const char* where) {
    check(message.empty() || isLibraryMessage(message),
          std::string(where) + ": a message outside the library's texts: \"" + message + "\"");
}

}  // namespace fuzzing

#endif
