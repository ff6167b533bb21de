// The lookups behind the units and history exports.
#ifndef CATALOGUE_UNITS_HISTORY_H
#define CATALOGUE_UNITS_HISTORY_H

#include <cstddef>
#include <cstdint>

// A units buffer holds 64 bytes of blank-padded text and, once the units were read, a NUL.
constexpr size_t kUnitsWidth = 64;

// The definition's map record whose value field is the field of `fieldTag`, or 0.
int32_t findMapByValueField(int32_t definition, int32_t fieldTag);
// Reads a units text into `units` (kUnitsWidth + 1 bytes): the text, blanks to byte 63, and a
// NUL at byte 64; a failed read leaves 64 blanks and the NUL.
void readUnitsText(int32_t record, int32_t tag, char* units);

#endif
