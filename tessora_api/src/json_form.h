// What the document's loader and saver share: the JSON type, and numbers written as JSON
// integers or as hexadecimal texts ("0x5920").
#ifndef TESSORA_JSON_FORM_H
#define TESSORA_JSON_FORM_H

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "model.h"

namespace tessora {

using Json = nlohmann::ordered_json;

// A JSON integer of the int32 range, or a hexadecimal text of up to 32 bits (taken as the
// int32 of those bits).
std::optional<int32_t> int32From(const Json& value);
// A tag key: "0x" and exactly eight hexadecimal digits.
std::optional<int32_t> tagFromKey(const std::string& key);
// A permission code key: decimal digits, or a hexadecimal text.
std::optional<int32_t> codeFromKey(const std::string& key);
std::optional<Kind> kindFrom(const std::string& name);

}  // namespace tessora

#endif
