// The one pair of conversions through which values cross to and from the host.
#ifndef VALUE_VARIANT_CONVERSION_H
#define VALUE_VARIANT_CONVERSION_H

#include <cstdint>

#include "value/calc_value.h"
#include "platform/win_types.h"

inline constexpr int32_t kConversionDone = 0;
inline constexpr int32_t kConversionRefused = 2;
// A text whose BSTR the heap had no room for: the VARIANT is an empty VT_BSTR.
inline constexpr int32_t kConversionNoMemory = 3;

// Sets recordId to 0, then type and payload; a refused type keeps type and payload.
int32_t variantToValue(const VARIANT& variant, CalcValue& target);
// Into an empty VARIANT; refuses a type code outside the known ones.
int32_t valueToVariant(const CalcValue& value, VARIANT& target);
// The same for a value passed on: throws std::bad_alloc when the heap had no room for its text.
int32_t valueToVariantOrThrow(const CalcValue& value, VARIANT& target);

#endif
