// What creating a tag and writing a calculation tag share: a new record under a free id, the
// field a map entry names, and the writes of texts, record ids and graph limits.
#ifndef CATALOGUE_TAG_WRITES_H
#define CATALOGUE_TAG_WRITES_H

#include <cstddef>
#include <cstdint>
#include <string>

#include "catalogue/catalogue.h"
#include "tessora_api.h"


// The length the client library is given for a text: its 16-bit length fields cannot say
// more than 32767, and a longer text is handed over as its first 32767 bytes.
int32_t textLength(const std::string& text);

// The field tag of a field number at occurrence 0.
int32_t fieldTagOf(int16_t number);
// The tag of the field a field record describes; false when its number cannot be read (the
// code left in `status`).
bool fieldTagFrom(int32_t fieldRecord, int32_t& tag, ERRSTAT& status);

// The field records a map record names for a new tag's fields (RDBVALS, each a record id), in
// the order of `tags`; false (code in `status`) when they cannot be read.
template <size_t N>
bool readMapEntries(int32_t map, const int32_t (&tags)[N], int32_t (&entries)[N],
                    ERRSTAT& status) {
    int32_t lengths[N];
    for (size_t i = 0; i < N; ++i) {
        lengths[i] = TESSORA_LENGTH_INT32;
        entries[i] = 0;
    }
    int32_t failedIndex = 0;
    RDBVALS(map, static_cast<int32_t>(N), tags, lengths, entries, &failedIndex, &status);
    return status.err == 0;
}

// A graph limit passed by reference; a null reference counts as 0.
inline double numberArgument(const double* value) { return value != nullptr ? *value : 0.0; }

enum class Creation { Created, NoFreeId, Failed };
// A record of the definition under the first free id from 2000 on: when the id turns out to be
// taken (code -6) the search goes on from it. Failed leaves CREATEREC's code in `status`.
Creation createRecord(int32_t definition, const std::string& name, int32_t& id,
                      ERRSTAT& status);

// DECODNAM of a name into `id`; false (code in `status`) when it does not decode.
bool decodeName(const std::string& name, int32_t& id, ERRSTAT& status);

// One field written with WDBVALS: a text of its own length, or a 32-bit record id.
void writeTextValue(int32_t record, int32_t tag, const std::string& text, ERRSTAT& status);
void writeRecordId(int32_t record, int32_t tag, int32_t id, ERRSTAT& status);
// WDBASCII of the whole text (an empty one too).
void writeAscii(int32_t record, int32_t tag, const std::string& text, ERRSTAT& status);
// A graph limit as a double, or, in a field that refuses doubles, as the integer it truncates
// to toward zero. A number no 32-bit integer holds is not forced into one: DUBL2DB's code
// stays.
void writeGraphLimit(int32_t record, int32_t tag, double value, ERRSTAT& status);

#endif
