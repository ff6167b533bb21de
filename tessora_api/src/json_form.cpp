/*
 * Turns JSON values and object keys into numbers and kinds, and writes numbers back as hexadecimal
 * text. The readers answer nullopt for input of the wrong form or range instead of throwing, so
 * the caller decides how to report it. Hexadecimal input goes through hexFrom, which yields 32 raw
 * bits that are then taken as an int32.
 */
#include "json_form.h"

#include <charconv>
#include <cstdio>

#include "document.h"

namespace tessora {
namespace {

struct KindName {
    const char* name;
    Kind kind;
};

constexpr KindName kKinds[] = {{"int16", Kind::Int16},
                               {"int32", Kind::Int32},
                               {"record", Kind::Record},
                               {"double", Kind::Double},
                               {"text", Kind::Text}};

// At least one digit must follow the prefix. The prefix is skipped by hand because std::from_chars
// does not accept it, and a leftover character refuses the whole text.
std::optional<uint32_t> hexFrom(const std::string& text, size_t maxDigits) {
    if (text.size() < 3 || text[0] != '0' || (text[1] != 'x' && text[1] != 'X')) {
        return std::nullopt;
    }
    if (text.size() - 2 > maxDigits) return std::nullopt;
    uint32_t value = 0;
    const char* first = text.data() + 2;
    const char* last = text.data() + text.size();
    const auto [end, error] = std::from_chars(first, last, value, 16);
    if (error != std::errc() || end != last) return std::nullopt;
    return value;
}

}  // namespace

std::optional<int32_t> int32From(const Json& value) {
    // Must come before the signed test, which also holds for unsigned numbers: a value above the
    // int64 range would otherwise turn negative and might pass.
    if (value.is_number_unsigned()) {
        const auto number = value.get<uint64_t>();
        if (number > static_cast<uint64_t>(INT32_MAX)) return std::nullopt;
        return static_cast<int32_t>(number);
    }
    if (value.is_number_integer()) {
        const auto number = value.get<int64_t>();
        if (number < INT32_MIN || number > INT32_MAX) return std::nullopt;
        return static_cast<int32_t>(number);
    }
    if (!value.is_string()) return std::nullopt;
    const auto bits = hexFrom(value.get_ref<const std::string&>(), 8);
    if (!bits) return std::nullopt;
    // Keeps the bit pattern, so "0xFFFFFFFF" gives -1.
    return static_cast<int32_t>(*bits);
}

std::optional<int32_t> tagFromKey(const std::string& key) {
    // Ten characters are the prefix and eight digits; hexFrom alone would also accept fewer.
    if (key.size() != 10) return std::nullopt;
    const auto bits = hexFrom(key, 8);
    if (!bits) return std::nullopt;
    return static_cast<int32_t>(*bits);
}

std::optional<int32_t> codeFromKey(const std::string& key) {
    if (const auto bits = hexFrom(key, 8)) return static_cast<int32_t>(*bits);
    int32_t value = 0;
    const auto [end, error] = std::from_chars(key.data(), key.data() + key.size(), value);
    if (error != std::errc() || end != key.data() + key.size() || key.empty()) return std::nullopt;
    return value;
}

std::optional<Kind> kindFrom(const std::string& name) {
    for (const KindName& kind : kKinds) {
        if (name == kind.name) return kind.kind;
    }
    return std::nullopt;
}

const char* kindName(Kind kind) {
    for (const KindName& entry : kKinds) {
        if (entry.kind == kind) return entry.name;
    }
    return "?";
}

// digits is a minimum, padded with zeros: 0x5920 with 8 digits gives "0x00005920". Negative values
// print as their 32 bits.
std::string hexText(int32_t value, int digits) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%0*X", digits, static_cast<unsigned>(value));
    return text;
}

}  // namespace tessora
