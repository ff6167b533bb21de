// What the catalogue and tag-administration exports share: the choice of a node's server, the
// client library's messages, texts and results as automation values, the record-list walk,
// the map-record and field lookups, and the call frame of the automation-value exports.
#ifndef CATALOGUE_CATALOGUE_H
#define CATALOGUE_CATALOGUE_H

#include <cstdint>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/win_types.h"
#include "tessora_api.h"

// --- Servers ---

// The node's server handle: found again by its alias (the node name and "__AC"), else added
// with the add-server command, whatever the sign of what that gives. Clears `status` first;
// the add-server status stays in it.
int16_t connectNode(const char* node, ERRSTAT& status);
// connectNode, then, with a handle above 0, the default and selected server set to it (their
// codes left in `status`). True when a server was chosen.
bool chooseServer(const char* node, ERRSTAT& status);
// 0 when the node's server was chosen, 1 when not (a null node, or no handle).
int32_t selectNode(const char* node);
// True when the selected server takes the long-name calls (version above 11.3).
bool usesLongNames();

// --- Messages and automation values ---

// The client library's message for the block's code, as a new BSTR (null when it cannot be
// made).
BSTR statusText(const ERRSTAT& status);
// The text of a string value (converted with the thread's ANSI code page); any other value,
// a null string or a null pointer is the empty text.
std::string textArgument(const VARIANT* value);
// A string value holding the narrow text; empty when the string cannot be made.
VARIANT stringValue(const char* text);
// A boolean value (type 11) holding exactly `value` (1 for the validation exports' success,
// -1 for the format list's flags).
VARIANT booleanValue(int16_t value);
// Overwrites `out`, without releasing what it held, with an array (type 0x200C, lower bound 0)
// of string values; throws std::bad_alloc, leaving it as it was, when the array cannot be made.
void stringsToVariant(const std::vector<std::string>& texts, VARIANT* out);

// --- Names read from the server ---

// Record names are read 26 bytes a slot (length code 26); the first 24 count, without
// trailing blanks (or any trailing white space) and nothing from a NUL on.
constexpr int32_t kNameSlot = 26;
std::string nameFromSlot(const char* slot, bool anyWhiteSpace = false);
// A repeat-area text of width w read in slots of w + 2 bytes: its first w bytes, without
// trailing blanks (and nothing from a NUL on).
std::string textFromSlot(const char* slot, size_t width);

// --- The record-list walk ---

// Calls GETRECORDLIST or GETRECORDLIST_LNAME (asking the server's version once, before the
// first batch) from a cursor of 0 with (kind, record, a, 1, 0, filter, batch, cursor, ids, 0,
// 0, 0, count), handing each batch to `batch` (its ids, count clamped to the batch size);
// a batch of exactly `batchSize` ids fetches the next one, unless `batch` returns false.
void walkRecordList(int32_t kind, int32_t record, int32_t a, const int32_t* filter,
                    int32_t batchSize,
                    const std::function<bool(const int32_t* ids, int32_t count)>& batch);

// --- Map records and fields ---

constexpr int32_t kSelectTagBase = 0x10170000;
// A field record's field 0x100A0000 holds the number of the field it describes.
constexpr int32_t kFieldNumberTag = 0x100A0000;
// A map record's field 0x59200000 holds the definition the map is for.
constexpr int32_t kMapDefinitionField = 0x59200000;
// The id of the map definition record ("AtMapDef"), or 0.
int32_t mapDefinitionRecord();
// Walks the map records of a definition (the maps whose definition field holds it, compared
// on its low 20 bits) in batches of 10, as walkRecordList does; none when the server has no
// map definition.
void walkMapsOf(int32_t definition,
                const std::function<bool(const int32_t* ids, int32_t count)>& batch);
// The map record of a definition (its only map, or its first one flagged as default), or 0.
int32_t findMapRecord(int32_t definition);
// The select (or format) record a definition gives for one of its fields, or 0.
int32_t fieldSelectRecord(int32_t record, int32_t fieldRecord, int32_t tagBase);
// The width of a field's text, 80 when the client library cannot tell it.
int32_t fieldWidth(int32_t record, int32_t tag);

// --- The call frame of the automation-value exports ---

// One call of an export: its result (empty at first) and its status block (code 0 at first).
struct CatalogueCall {
    VARIANT result;
    ERRSTAT status{};
    std::string node;  // the node name argument's text
    bool settled = false;

    // True when every text is not empty; otherwise the result becomes the message (when not
    // null) and the call is settled.
    bool require(std::initializer_list<const std::string*> texts, const char* message);
    // Settles the call with this result now: the final status test is skipped.
    void answer(VARIANT value);
    void answer(const char* message) { answer(stringValue(message)); }
    // chooseServer for the node, with this call's status block.
    bool chooseServer();
};

// An export's body, referred to without a copy: making a std::function of it could fail to
// allocate before the frame's guard is entered.
class CallBody {
public:
    template <class F>
        requires(!std::is_same_v<std::decay_t<F>, CallBody>)
    CallBody(F&& body)  // NOLINT: stands for the body it refers to
        : body_(static_cast<void*>(&body)), run_([](void* given, CatalogueCall& call) {
              (*static_cast<std::remove_reference_t<F>*>(given))(call);
          }) {}
    void operator()(CatalogueCall& call) const { run_(body_, call); }

private:
    void* body_;
    void (*run_)(void*, CatalogueCall&);
};

// Runs an export's body in the frame: the library's module state for the call, the result and
// status set up, then the body, then, unless the body settled the call, a status code other
// than 0 turns the result into the client library's message (in place of what it held). No
// exception leaves: one (out of memory) ends the call with the message "Memory Full".
VARIANT catalogueCall(const VARIANT* node, CallBody body) noexcept;

#endif
