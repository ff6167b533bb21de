#include <climits>
#include <cstddef>

#include "platform/code_page.h"

namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool isUtf8CodePage(UINT codePage) noexcept {
    // Linux has no ANSI code page other than UTF-8, so the "ANSI" pages name it too.
    return codePage == CP_ACP || codePage == CP_THREAD_ACP || codePage == CP_UTF8;
}

// Counts every unit produced but stores only those that fit, so that a sizing call and a
// converting call share one pass over the source.
template <typename Unit>
class Output {
public:
    Output(Unit* target, int capacity) noexcept
        : target_(target), capacity_(static_cast<std::size_t>(capacity)) {}

    void put(Unit unit) noexcept {
        if (count_ < capacity_) {
            target_[count_] = unit;
        }
        ++count_;
    }

    // The Windows result: the units needed when only sizing, the units written on success,
    // and 0 when the target is too small or the count does not fit an int.
    int result() const noexcept {
        if (count_ > static_cast<std::size_t>(INT_MAX)) {
            return 0;
        }
        if (capacity_ != 0 && count_ > capacity_) {
            return 0;
        }
        return static_cast<int>(count_);
    }

private:
    Unit* target_;
    std::size_t capacity_;
    std::size_t count_ = 0;
};

struct Decoded {
    char32_t value;
    std::size_t length;
};

// Decodes one code point. An ill-formed sequence yields U+FFFD for its maximal subpart: the
// longest prefix that could still begin a well-formed sequence (at least one byte), so that
// the byte which broke it off starts the next sequence.
Decoded decodeUtf8(const unsigned char* bytes, std::size_t available) noexcept {
    const unsigned char lead = bytes[0];
    if (lead < 0x80) {
        return {lead, 1};
    }
    std::size_t continuations = 0;
    char32_t value = 0;
    // The range of the first continuation byte excludes overlong forms (E0, F0), UTF-16
    // surrogates (ED) and values above U+10FFFF (F4).
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        continuations = 1;
        value = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        continuations = 2;
        value = lead & 0x0Fu;
        if (lead == 0xE0) {
            low = 0xA0;
        } else if (lead == 0xED) {
            high = 0x9F;
        }
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        continuations = 3;
        value = lead & 0x07u;
        if (lead == 0xF0) {
            low = 0x90;
        } else if (lead == 0xF4) {
            high = 0x8F;
        }
    } else {
        return {kReplacement, 1};  // a continuation byte, C0, C1 or F5 to FF
    }
    std::size_t used = 1;
    for (; used <= continuations; ++used) {
        if (used >= available) {
            return {kReplacement, used};
        }
        const unsigned char next = bytes[used];
        if (next < low || next > high) {
            return {kReplacement, used};
        }
        low = 0x80;
        high = 0xBF;
        value = (value << 6) | (next & 0x3Fu);
    }
    return {value, used};
}

bool isHighSurrogate(char16_t unit) noexcept {
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool isLowSurrogate(char16_t unit) noexcept {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

void encodeUtf8(char32_t value, Output<char>& out) noexcept {
    const auto byte = [](char32_t bits) noexcept { return static_cast<char>(bits & 0xFFu); };
    if (value < 0x80) {
        out.put(byte(value));
    } else if (value < 0x800) {
        out.put(byte(0xC0u | (value >> 6)));
        out.put(byte(0x80u | (value & 0x3Fu)));
    } else if (value < 0x10000) {
        out.put(byte(0xE0u | (value >> 12)));
        out.put(byte(0x80u | ((value >> 6) & 0x3Fu)));
        out.put(byte(0x80u | (value & 0x3Fu)));
    } else {
        out.put(byte(0xF0u | (value >> 18)));
        out.put(byte(0x80u | ((value >> 12) & 0x3Fu)));
        out.put(byte(0x80u | ((value >> 6) & 0x3Fu)));
        out.put(byte(0x80u | (value & 0x3Fu)));
    }
}

// Windows rejects a null source, a length below -1, a negative target size and a missing
// target with a non-zero size; and an empty source is a failure, not an empty result.
template <typename Source, typename Target>
bool validArguments(const Source* source, int sourceLength, const Target* target,
                    int targetLength) noexcept {
    return source != nullptr && sourceLength >= -1 && sourceLength != 0 && targetLength >= 0 &&
           (target != nullptr || targetLength == 0);
}

// A length of -1 takes the source up to and including its terminator.
template <typename Unit>
std::size_t sourceUnits(const Unit* source, int sourceLength) noexcept {
    if (sourceLength != -1) {
        return static_cast<std::size_t>(sourceLength);
    }
    std::size_t length = 0;
    while (source[length] != 0) {
        ++length;
    }
    return length + 1;
}

}  // namespace

int MultiByteToWideChar(UINT codePage, DWORD /*flags*/, LPCSTR source, int sourceLength,
                        LPWSTR target, int targetLength) {
    if (!isUtf8CodePage(codePage) || !validArguments(source, sourceLength, target, targetLength)) {
        return 0;
    }
    const auto* bytes = reinterpret_cast<const unsigned char*>(source);
    const std::size_t length = sourceUnits(source, sourceLength);
    Output<char16_t> out(target, targetLength);
    for (std::size_t position = 0; position < length;) {
        const Decoded decoded = decodeUtf8(bytes + position, length - position);
        position += decoded.length;
        if (decoded.value >= 0x10000) {
            const char32_t offset = decoded.value - 0x10000;
            out.put(static_cast<char16_t>(0xD800u + (offset >> 10)));
            out.put(static_cast<char16_t>(0xDC00u + (offset & 0x3FFu)));
        } else {
            out.put(static_cast<char16_t>(decoded.value));
        }
    }
    return out.result();
}

int WideCharToMultiByte(UINT codePage, DWORD /*flags*/, LPCWSTR source, int sourceLength,
                        LPSTR target, int targetLength, LPCSTR /*defaultChar*/,
                        BOOL* usedDefaultChar) {
    // UTF-8 encodes every code point (a lone surrogate becomes U+FFFD, which is not the
    // default character), so the default character is never used.
    if (usedDefaultChar != nullptr) {
        *usedDefaultChar = FALSE;
    }
    if (!isUtf8CodePage(codePage) || !validArguments(source, sourceLength, target, targetLength)) {
        return 0;
    }
    const std::size_t length = sourceUnits(source, sourceLength);
    Output<char> out(target, targetLength);
    for (std::size_t position = 0; position < length; ++position) {
        const char16_t unit = source[position];
        if (isHighSurrogate(unit) && position + 1 < length && isLowSurrogate(source[position + 1])) {
            const char16_t low = source[++position];
            encodeUtf8(0x10000u + ((static_cast<char32_t>(unit) - 0xD800u) << 10) +
                           (static_cast<char32_t>(low) - 0xDC00u),
                       out);
        } else if (isHighSurrogate(unit) || isLowSurrogate(unit)) {
            encodeUtf8(kReplacement, out);
        } else {
            encodeUtf8(unit, out);
        }
    }
    return out.result();
}
