#include "error_codes.h"

#include <string>

#include "base/errors.h"

namespace zentrel_tool {
namespace {

constexpr std::string_view kHole = "%s";

// Every "%s" of the format stands for any text, the empty text included.
bool fitsFormat(std::string_view format, std::string_view text) {
    const size_t hole = format.find(kHole);
    if (hole == std::string_view::npos) return format == text;
    if (text.substr(0, hole) != format.substr(0, hole)) return false;
    const std::string_view formatRest = format.substr(hole + kHole.size());
    for (size_t skip = hole; skip <= text.size(); ++skip) {
        if (fitsFormat(formatRest, text.substr(skip))) return true;
    }
    return false;
}

size_t fixedLength(std::string_view format) {
    size_t holes = 0;
    for (size_t at = format.find(kHole); at != std::string_view::npos;
         at = format.find(kHole, at + kHole.size())) {
        ++holes;
    }
    return format.size() - holes * kHole.size();
}

// The library appends " at line N" to every message that has a position.
std::string_view withoutLineSuffix(std::string_view message) {
    constexpr std::string_view kSuffix = " at line ";
    size_t digits = message.size();
    while (digits > 0 && message[digits - 1] >= '0' && message[digits - 1] <= '9') --digits;
    if (digits == message.size() || digits < kSuffix.size()) return message;
    if (message.substr(digits - kSuffix.size(), kSuffix.size()) != kSuffix) return message;
    return message.substr(0, digits - kSuffix.size());
}

// "%s, in formula \"%s\"" wraps a formula's own message, whose format has more fixed text and
// fits the whole as well: the wrapper wins when what it wraps is a message in its turn.
bool wrapsMessage(std::string_view body) {
    constexpr std::string_view kMarker = ", in formula \"";
    if (!fitsFormat(errorMessageFormat(ErrorInFormula), body)) return false;
    const size_t marker = body.rfind(kMarker);
    return marker != std::string_view::npos &&
           errorCodeOfMessage(body.substr(0, marker)).has_value();
}

}  // namespace

std::optional<int32_t> errorCodeOfMessage(std::string_view message) {
    const std::string_view body = withoutLineSuffix(message);
    if (wrapsMessage(body)) return ErrorInFormula;
    std::optional<int32_t> best;
    size_t bestFixed = 0;
    for (int32_t code = 0; code < kErrorCount; ++code) {
        const std::string_view format = errorMessageFormat(static_cast<Errors>(code));
        if (!fitsFormat(format, body)) continue;
        const size_t fixed = fixedLength(format);
        if (!best || fixed > bestFixed) {
            best = code;
            bestFixed = fixed;
        }
    }
    return best;
}

}  // namespace zentrel_tool
