// Reading and writing a record's fields: the value a field holds, its text form (select texts
// for the indexes of a field with a select list, record names for record ids), and the
// conversions between the callers' length codes and the field's kind.
#ifndef TESSORA_FIELDS_H
#define TESSORA_FIELDS_H

#include <cstdint>
#include <string>
#include <string_view>

#include "model.h"

namespace tessora {

Value current(const Server& server, const FieldRef& ref);
// The bytes of a text field's value; 0 for other kinds.
int32_t textWidth(const Server& server, const FieldRef& ref);
// The bytes the field's value takes (FLDINFO's width).
int32_t byteWidth(const Server& server, const FieldRef& ref);
// The select record the definition gives the field's texts, or null.
const Record* selectOf(const Server& server, const FieldRef& ref);
// The text form, without padding.
std::string textOf(const Server& server, const FieldRef& ref);
std::string textOf(const Server& server, const FieldRef& ref, const Value& value);

int16_t readInteger(const Server& server, const FieldRef& ref, int32_t& out);
// Writes exactly bytesOf(lengthCode) bytes on success, nothing on failure.
int16_t readInto(const Server& server, const FieldRef& ref, int32_t lengthCode,
                 unsigned char* destination);
// The "no value" of a length code: 0x80000000 (0 for a record id), -32768, or blanks.
void noValueInto(const FieldRef* ref, int32_t lengthCode, unsigned char* destination);

// Conversions of a given value into what the field stores; a status code.
int16_t convertInteger(const Server& server, const FieldRef& ref, int32_t value, Value& out,
                       bool checkReference = true);
int16_t convertDouble(const FieldRef& ref, double value, Value& out);
int16_t convertText(const Server& server, const FieldRef& ref, std::string_view text, Value& out);

// Writes through the client interface: schema records refuse them; the name field renames.
int16_t storeInteger(Server& server, const FieldRef& ref, int32_t value);
int16_t storeDouble(Server& server, const FieldRef& ref, double value);
int16_t storeText(Server& server, const FieldRef& ref, std::string_view text);
// A value given in a length code's form (4 or 2 bytes, or a text of n bytes).
int16_t storeBytes(Server& server, const FieldRef& ref, int32_t lengthCode,
                   const unsigned char* source);

// The status a new name gets on this server (empty, blanks, too long, taken by another).
int16_t checkName(Server& server, std::string_view name, const Record* renamed);
// A text up to its first NUL within `length` bytes.
std::string_view untilNul(const char* text, int32_t length);

}  // namespace tessora

#endif
