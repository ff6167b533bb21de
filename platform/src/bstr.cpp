#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

#include "platform/ole_auto.h"

namespace {

// Block layout: [uint32 byte length][text bytes][zero bytes]. The BSTR points at the text, so
// the prefix is always the 4 bytes before it, whatever the text's length.
constexpr std::size_t kPrefixSize = sizeof(uint32_t);

// Two zero bytes terminate an even-length text; an odd length needs one more so that a full
// zero OLECHAR still follows the last (half-filled) character.
constexpr std::size_t terminatorSize(std::size_t byteLength) noexcept {
    return 2 + (byteLength & 1u);
}

unsigned char* blockOf(BSTR text) noexcept {
    return reinterpret_cast<unsigned char*>(text) - kPrefixSize;
}

uint32_t storedByteLength(BSTR text) noexcept {
    uint32_t length = 0;
    std::memcpy(&length, blockOf(text), sizeof length);
    return length;
}

// Zero-filled without a source, so that a caller who fills the text in later never reads
// stale heap bytes through it.
BSTR allocate(const void* source, std::size_t byteLength) noexcept {
    if (byteLength > std::numeric_limits<uint32_t>::max()) {
        return nullptr;
    }
    const std::size_t overhead = kPrefixSize + terminatorSize(byteLength);
    if (byteLength > std::numeric_limits<std::size_t>::max() - overhead) {
        return nullptr;
    }
    // Through operator new, as the library's own blocks, so that a replacement of it (a test's
    // failing one) sees the layer's strings too.
    auto* block = static_cast<unsigned char*>(::operator new(byteLength + overhead, std::nothrow));
    if (block == nullptr) {
        return nullptr;
    }
    const auto prefix = static_cast<uint32_t>(byteLength);
    std::memcpy(block, &prefix, sizeof prefix);
    unsigned char* text = block + kPrefixSize;
    if (source != nullptr) {
        std::memcpy(text, source, byteLength);
    } else {
        std::memset(text, 0, byteLength);
    }
    std::memset(text + byteLength, 0, terminatorSize(byteLength));
    return reinterpret_cast<BSTR>(text);
}

}  // namespace

BSTR SysAllocString(const OLECHAR* text) {
    if (text == nullptr) {
        return nullptr;
    }
    std::size_t length = 0;
    while (text[length] != 0) {
        ++length;
    }
    if (length > std::numeric_limits<UINT>::max()) {
        return nullptr;
    }
    return SysAllocStringLen(text, static_cast<UINT>(length));
}

BSTR SysAllocStringLen(const OLECHAR* text, UINT length) {
    // Widened first, so that a length whose byte count overflows 32 bits is rejected by
    // allocate() instead of wrapping round to a short block.
    return allocate(text, static_cast<std::size_t>(length) * sizeof(OLECHAR));
}

BSTR SysAllocStringByteLen(LPCSTR bytes, UINT length) {
    return allocate(bytes, length);
}

UINT SysStringLen(BSTR text) {
    return text == nullptr ? 0u : static_cast<UINT>(storedByteLength(text) / sizeof(OLECHAR));
}

UINT SysStringByteLen(BSTR text) {
    return text == nullptr ? 0u : storedByteLength(text);
}

void SysFreeString(BSTR text) {
    if (text != nullptr) {
        ::operator delete(blockOf(text));
    }
}
