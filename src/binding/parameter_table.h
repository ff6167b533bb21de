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
void releaseParameters(ParameterEntry* first);
// Drops every entry's host parameter and value, as before its first run, keeping the table.
void resetParameters(ParameterEntry* first);
// The entry's host parameter with one more reference taken, or null.
ICalcParameter* hostParameterOf(const ParameterEntry& entry);

// Constant-time lookup of entries by name, with the same answers as walking the table with
// compareNames: the first entry in table order that names the same thing.
struct ParameterIndex;
ParameterEntry* findParameter(const ScriptContext& context, const char* name);
// Appends the entry to the table and the index.
void appendParameter(ScriptContext& context, ParameterEntry* entry);
void releaseParameterIndex(ParameterIndex* index);

#endif
