// Scripts kept bound between runs. An engine runs the same calculations over and over: a
// script that parsed, bound and ran cleanly is kept, per thread, with its tree, its parameter
// table (without host parameters or values) and the code compiled while it ran, so that the
// next run of the same text with the same flags takes its host parameters again, in the order
// binding took them, and runs at once.
//
// Scripts that call formulas are not kept: binding a formula call consults the host's
// libraries, which may change between runs.
#ifndef HOST_PREPARED_SCRIPTS_H
#define HOST_PREPARED_SCRIPTS_H

#include <cstdint>

struct ScriptContext;

struct ScriptKey {
    const char* text;
    int32_t keltraxMode;
    uint8_t timeShiftCalls;
};

// The kept context of the script, taken out of this thread's store; null when there is none.
ScriptContext* takePrepared(const ScriptKey& key);
// Keeps the context of a clean run for the next run of the same script, after dropping its
// host parameters and values; releases it when it may not be kept.
void keepPrepared(ScriptContext* context, const ScriptKey& key);
// Releases a context taken or made for a run.
void releasePrepared(ScriptContext* context);

#endif
