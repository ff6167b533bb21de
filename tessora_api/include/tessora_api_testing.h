/* Hooks of the stand-in client library for tests and tools: servers loaded from JSON
 * documents, call counts and a call log, injected failures, and the record of misuse. Every
 * hook is safe to call from any thread. */
#ifndef TESSORA_API_TESTING_H
#define TESSORA_API_TESTING_H

#include <stdint.h>

#include "tessora_api.h"

#ifdef __cplusplus
extern "C" {
#endif

/* --- Start-up counters (kept across TessoraStandInReset) --- */

typedef struct TessoraStandInCounters {
    int32_t initialize;
    int32_t shutdown;
    int32_t inisetc;
} TessoraStandInCounters;

TESSORA_API TessoraStandInCounters TessoraStandInGetCounters(void);
/* When set, DaInitialize fails (returns 0) until cleared. */
TESSORA_API void TessoraStandInFailInitialize(int32_t fail);

/* --- Field conversions (kept across TessoraStandInReset) --- */

/* A hook stands before I2ASCIIDB or ASCIIDB2I: the call passes it its own arguments first, and
 * the hook either answers it (returns nonzero: the call does nothing more, not even log itself)
 * or lets it go on (0). So a test sees and shapes the conversions the library asks for, which
 * the stand-in otherwise writes as plain decimals whatever the field's format. Null removes it. */
typedef int32_t (*TessoraStandInWriteHook)(int32_t rec, int32_t tag, int32_t value, char* text,
                                           int32_t size, int16_t* length, ERRSTAT* st);
typedef int32_t (*TessoraStandInReadHook)(int32_t rec, int32_t tag, const char* text,
                                          int32_t length, int32_t* value, ERRSTAT* st);
TESSORA_API void TessoraStandInSetFieldConversionHooks(TessoraStandInWriteHook write,
                                                       TessoraStandInReadHook read);

/* --- Servers --- */

/* Forgets every server, alias, selection, fault, call log and misuse record, and puts the
 * long-name boundary back to its default. The start-up counters stay. */
TESSORA_API void TessoraStandInReset(void);

/* Loads a server from a JSON document (text, or a file) under its node name, replacing one of
 * that name. Returns 0, or -1 with a message naming the place of the fault (for instance
 * "records[2].fields.Units: unknown field") in `error` (NUL-ended, cut to `size`). A loaded
 * server is reachable: DaAddServer with its node name adds it. */
TESSORA_API int32_t TessoraStandInLoadServer(const char* node, const char* json, char* error,
                                             int32_t size);
TESSORA_API int32_t TessoraStandInLoadServerFile(const char* node, const char* path,
                                                 char* error, int32_t size);
/* Writes a server back as a JSON document, in the form it is loaded from; 0, or -1. */
TESSORA_API int32_t TessoraStandInSaveServerFile(const char* node, const char* path);
/* The server's document into `buffer` (NUL-ended); returns the length the whole document
 * needs, without its NUL, or -1 for an unknown node. */
TESSORA_API int32_t TessoraStandInSaveServer(const char* node, char* buffer, int32_t size);

/* Servers from this version on (major, minor) take the long-name calls and keep names of up to
 * 60 characters; older ones keep 24 significant characters and refuse GETNAMDB_LNAME and
 * GETRECORDLIST_LNAME. Default 11.3. */
TESSORA_API void TessoraStandInSetLongNameBoundary(int32_t major, int32_t minor);

/* --- Inspecting a server (for tests: what an export wrote) --- */

/* The id of the record of that name (the whole name, case ignored) on the node's server, or 0. */
TESSORA_API int32_t TessoraStandInFindRecord(const char* node, const char* name);
/* 1 when the record exists, 0 when not; *usable receives 1 or 0 when not null. */
TESSORA_API int32_t TessoraStandInRecordExists(const char* node, int32_t rec, int32_t* usable);
/* A field's stored value as text (integers in decimal, doubles with %.17g, texts as stored
 * without padding), NUL-ended in `buffer`; returns the length, or -1 when the record or the
 * field does not exist. A field not written yet reads as 0, 0.0 or the empty text; record ids
 * and select indexes are given as numbers. */
TESSORA_API int32_t TessoraStandInFieldText(const char* node, int32_t rec, int32_t tag,
                                            char* buffer, int32_t size);

/* --- Call log --- */

/* Calls of an operation (by its exported name, e.g. "DB2SHRT") since the last reset or
 * TessoraStandInClearLog; "*" counts every call. Test hooks are not counted. */
TESSORA_API int32_t TessoraStandInCallCount(const char* operation);
/* The calls in order, one per line, as "NAME" or "NAME arguments..." (the arguments the
 * operation was given, in decimal or as quoted texts); returns the length the whole log needs,
 * without its NUL. Texts are quoted with '"' and '\\' escaped and control bytes as \xNN; input
 * arrays are written [a,b,...], null pointers null; outs are left out, and in-out values (a
 * list's cursor, NXTFREE's id, GETNAMDB's record) show the value given. The log keeps the first
 * 100000 calls; the counts go on. */
TESSORA_API int32_t TessoraStandInCallLog(char* buffer, int32_t size);
TESSORA_API void TessoraStandInClearLog(void);

/* --- Injected failures --- */

/* What a failing call answers. */
#define TESSORA_FAULT_STATUS 1   /* the status block gets `value` as its code; outs unchanged */
#define TESSORA_FAULT_NO_VALUE 2 /* success, but the value read is "no value": 0x80000000 for
                                  * 32-bit values, -32768 for 16-bit ones, a length or count of
                                  * 0 for texts and lists; ids of 0 */
#define TESSORA_FAULT_LENGTH 3   /* success, but the length reported is `value` (for texts,
                                  * counts and lengths of names and messages) */

/* Makes calls fail. `pattern` names an operation, or several with '*' standing for any run of
 * characters ("DB2*", "*" for every call). `nth` >= 1: only the nth matching call made after
 * this hook fails; 0: every matching call. Several faults may be set; each counts its own
 * matches, and when several would answer one call the one set first does. Returns 0, or -1 for
 * a kind it does not know (or a negative `nth`, or a null pattern).
 *
 * A length fault matches only calls that report a length or count: GETNAMDB, GETNAMDB_LNAME,
 * GETFTDB_LNAME, GETRECORDLIST, GETRECORDLIST_LNAME, MRDBVALS, RDBOCCS, MRDBOCCS, RDBASCII,
 * ERRMESS, I2ASCIIDB. A call without a status block takes a status fault's `value` as its
 * result: the value DaInitialize, DaLookupAlias, DEFINID and RECTYPEOK return, the id of NXTFREE
 * and NXTDFREC, GETDBVERSION's first out, ASCII2LONG's error flag; the calls with none of these
 * (DaShutdown, INISETC, GETNAMDB, GETNAMDB_LNAME, GETFTDB_LNAME, GETRECORDLIST,
 * GETRECORDLIST_LNAME, ERRMESS) do nothing and leave their outs.
 * A call that reads nothing (writes, record changes, server choice) answers a no-value fault
 * with success and does nothing. A faulted call never changes the server. */
TESSORA_API int32_t TessoraStandInFail(const char* pattern, int32_t nth, int32_t kind,
                                       int32_t value);
TESSORA_API void TessoraStandInClearFaults(void);
/* How many injected faults have fired since the last reset or clear. */
TESSORA_API int32_t TessoraStandInFaultsFired(void);

/* --- Misuse --- */

/* Calls made against the rules the callers must keep (a batch size, filter, list kind, length
 * code or buffer size other than the fixed ones, an unknown server handle, a null out pointer,
 * a length past what a buffer argument can hold...). Each is recorded and also printed to stderr as
 * "tessora stand-in: misuse: ...". A misused call does nothing else and matches no fault: its
 * status block gets -17 (-19 for an add-server command not understood, -1 for an unknown server
 * handle), a returned value is 0, and its outs are left as they were, except that the list calls
 * report a count of 0, NXTFREE and NXTDFREC an id of 0 and ASCII2LONG an error. Returns how many
 * since the last reset, and copies the messages, one per line, into `buffer` (NUL-ended, cut to
 * `size`; may be null). */
TESSORA_API int32_t TessoraStandInMisuse(char* buffer, int32_t size);

#ifdef __cplusplus
}
#endif

#endif
