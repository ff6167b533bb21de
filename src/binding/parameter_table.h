// The script's parameter table: one entry per distinct name, tag reference or time-shifted
// reference, classified by how the script uses it.
#ifndef BINDING_PARAMETER_TABLE_H
#define BINDING_PARAMETER_TABLE_H

#include <cstdint>

#include "value/calc_value.h"
#include "platform/win_types.h"

struct ICalcParameter;
struct ScriptContext;

// The numbers reach simple-calculation callers unchanged.
enum ParamUsage : int32_t {
    Unclassified = 0,  // not yet used, or pending while an ELSE part is bound
    Input = 1,         // read before any write: loaded
    Output = 2,        // written on every path before any read: stored if written
    InputOutput = 3,   // loaded; stored if written
    PartialOutput = 4, // written on some paths only: stored if written
};

struct ParameterEntry {
    const char* name;          // key: the name, "{rec}:{fld}" or "{rec}:{fld},offset"; pool text
    const char* recordName;    // null for a plain name
    const char* fieldName;     // null for a plain name
    ParamUsage usage;
    CalcValue value;
    ICalcParameter* hostParameter;  // one reference held; may be null
    ParameterEntry* next;      // next entry in order of creation
    double timeOffset;         // days, for time-shifted references
    int32_t position;          // of the node that made the entry: host refusals are reported there
    BSTR hostName;             // the name as the host is asked for it, made once; owned
};

// Releases the context's parameter table, then its pool.
void releaseContext(ScriptContext& context);
// Releases what the context's script holds and makes the context as initContext does, for
// another script; some of its memory stays with it for that script: the emptied index, a few
// entries and pool blocks.
void recycleContext(ScriptContext& context);
// Releases the table and its index, leaving the context without entries.
void clearParameters(ScriptContext& context);
void releaseParameters(ParameterEntry* first);
// Drops every entry's host parameter and value, as before its first run, keeping the table.
void resetParameters(ParameterEntry* first);
// A new Unclassified entry, not yet in the table; one of the context's spares when it has one.
ParameterEntry* newParameterEntry(ScriptContext& context, const char* name, const char* record,
                                  const char* field, double offset, int32_t position);

// Constant-time lookup of entries by name, with the same answers as walking the table with
// compareNames: the first entry in table order that names the same thing.
struct ParameterIndex;
ParameterEntry* findParameter(const ScriptContext& context, const char* name);
// A lookup's answer, the entry or null, with what appending an entry of that name next needs:
// the name's hash, and the slot the lookup ended on in an index of that many slots.
struct ParameterLookup {
    ParameterEntry* entry;
    uint64_t hash;
    size_t slot;
    size_t slots;
};
// The lookup itself is inline: binding/parameter_index.h.
// Appends the entry to the table and the index; missed, when given, is the lookup of the
// entry's name that found none, with nothing appended since.
void appendParameter(ScriptContext& context, ParameterEntry* entry,
                     const ParameterLookup* missed = nullptr);
void releaseParameterIndex(ParameterIndex* index);
// The index emptied for another table, or null after releasing one too large to keep.
ParameterIndex* emptiedParameterIndex(ParameterIndex* index);

#endif
