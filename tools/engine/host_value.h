// A parameter's value as the engine keeps it between runs, and its passage to and from the
// VARIANT the library reads and writes.
#ifndef ZENTREL_ENGINE_HOST_VALUE_H
#define ZENTREL_ENGINE_HOST_VALUE_H

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/ole_auto.h"

namespace engine {

// Object stands for a VT_DISPATCH the library stored; the engine does not keep the object.
enum class ValueType { Empty, Null, I2, I4, UI1, R4, R8, Date, Bstr, Bool, Object };

struct HostValue {
    ValueType type = ValueType::Empty;
    int64_t integer = 0;  // I2, I4, UI1
    double real = 0;      // R4, R8, Date (an OLE date)
    std::string text;     // Bstr
    bool boolean = false; // Bool

    bool operator==(const HostValue&) const = default;
};

// "I4", "BSTR", ...: the names documents use.
const char* typeName(ValueType type);
std::optional<ValueType> typeOfName(std::string_view name);

// target must be empty (VariantInit).
void toVariant(const HostValue& value, VARIANT* target);
// VARIANT types the engine has no value for come back as Empty.
HostValue fromVariant(const VARIANT& source);

}  // namespace engine

#endif
