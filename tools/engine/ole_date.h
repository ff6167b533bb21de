// OLE dates (days since 1899-12-30, the fraction the time of day) as ISO 8601 text. The engine
// knows no time zones: a timestamp is the historian's local time, and a trailing "Z" is taken
// as that time too.
#ifndef ZENTREL_ENGINE_OLE_DATE_H
#define ZENTREL_ENGINE_OLE_DATE_H

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

// "YYYY-MM-DDTHH:MM:SS", with ".mmm" when the date has milliseconds.
std::string isoFromOleDate(double date);
// The same, written at text, which has room for kIsoDateSize characters; returns the end.
inline constexpr size_t kIsoDateSize = 32;
char* putIsoFromOleDate(char* text, double date);

// "YYYY-MM-DD", optionally followed by "THH:MM", ":SS", ".fraction" and "Z"; nullopt for
// anything else, or for a field out of range.
std::optional<double> oleDateFromIso(std::string_view text);

}  // namespace engine

#endif
