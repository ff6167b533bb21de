#include "json_writer.h"

#include <cmath>
#include <cstdint>

namespace zentrel_tool {

std::string jsonLine(const Json& document) {
    return document.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
}

Json jsonNumber(double value) {
    // Below 2^53 every integral double is an exact int64; above it the exponent form is shorter.
    constexpr double kExactIntegers = 9007199254740992.0;
    if (std::trunc(value) == value && std::fabs(value) < kExactIntegers) {
        return static_cast<int64_t>(value);
    }
    return value;
}

}  // namespace zentrel_tool
