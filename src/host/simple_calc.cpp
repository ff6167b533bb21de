// The simple-calculation exports: parse into a handle, list the parameters, get and set
// their values, free. Nothing is executed.
#include <cstring>
#include <memory>
#include <new>

#include "binding/parameter_table.h"
#include "frontend/lexer.h"
#include "binding/binder.h"
#include "frontend/parser.h"
#include "com/bstr_text.h"
#include "com/calc_interfaces.h"
#include "com/export_guard.h"
#include "host/handle_map.h"
#include "value/variant_conversion.h"
#include "platform/afx_module.h"
#include "zentrel/zentrel.h"

namespace {

// Copies text into a caller's buffer of the given size, cutting it short at a character
// boundary when it does not fit; returns the bytes copied.
int32_t copyBounded(char* buffer, size_t size, const char* text) {
    // A null buffer counts as nothing copied, which lets nextParameter pass on the outputs its
    // caller left out. The size must be at least 1, since room for the terminator is taken from
    // it.
    if (buffer == nullptr) return 0;
    size_t length = text == nullptr ? 0 : std::strlen(text);
    if (length >= size) {
        // text[length] is the first byte dropped; if it is a UTF-8 continuation byte, its
        // character began before the cut. With size 4 and the bytes 61 62 C3 A9, length drops to
        // 3, text[3] is A9, so it steps back to 2, where C3 starts a character: "ab" is copied.
        length = size - 1;
        // Do not leave half of a multi-byte character behind.
        while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) --length;
    }
    if (length > 0) std::memcpy(buffer, text, length);
    buffer[length] = '\0';
    return static_cast<int32_t>(length);
}

// Outputs are optional throughout these exports. T is deduced from both arguments, so a value must
// have exactly the pointer's type, hence the casts and int16_t{0} at the calls.
template <class T>
void setOut(T* out, T value) {
    if (out != nullptr) *out = value;
}

// Takes ownership of the context. The calculation's reference, taken in parseIntoHandle, is given
// back before the context that holds the pointer is deleted.
void freeContext(ScriptContext* context) {
    if (context == nullptr) return;
    if (context->host != nullptr) context->host->Release();
    releaseContext(*context);
    delete context;
}

// Any parse that returns normally ends in a filed context and a handle, even when the script has
// errors; callers learn of those from the calculation, not from the handle.
int32_t parseIntoHandle(ICalculation* calculation, const char* script, uint8_t timeShiftCalls) {
    ensureFrontEndInitialised();
    // Clears what an earlier parse may have left, so that a calculation used again does not show
    // an old error after a good script.
    if (calculation != nullptr) {
        calculation->put_ErrorMessage(nullptr);
        calculation->put_ErrorPosition(0);
    }
    auto context = std::make_unique<ScriptContext>();
    initContext(*context);
    context->text = script;
    context->simpleCalc = 1;
    context->host = calculation;
    context->timeShiftCalls = timeShiftCalls;
    // The context holds its own reference, so the calculation outlives the caller's reference for
    // as long as the handle is filed.
    if (calculation != nullptr) calculation->AddRef();
    parseScript(*context);  // an error is already in the calculation
    try {
        // The unique_ptr gives up the context only once it is filed.
        const int32_t handle = fileContext(context.get());
        context.release();
        return handle;
    } catch (...) {
        // If filing throws, the context goes through freeContext, because a plain delete would not
        // give back the reference to the calculation.
        freeContext(context.release());
        throw;
    }
}

// Reads the calculation's error position and message into the caller's outputs.
void readError(ICalculation* calculation, int32_t* position, char* message, int32_t* length) {
    // The calculation must not be null here; the caller tests it.
    LONG errorPosition = 0;
    calculation->get_ErrorPosition(&errorPosition);
    setOut(position, static_cast<int32_t>(errorPosition));
    BstrHolder text;
    calculation->get_ErrorMessage(text.out());
    const std::string narrow = ansiFromBstr(text.get());
    // The length given is that of the bytes copied, without the terminator, so a message that was
    // cut reports its shortened length.
    setOut(length, copyBounded(message, ZENTREL_MESSAGE_BUFFER_SIZE, narrow.c_str()));
}

// One set of outputs for the three next_parameter exports; each leaves null those it does not
// offer.
struct ParameterOut {
    char* name;
    char* record;
    char* field;
    int32_t* nameLength;
    int32_t* usage;
    double* timeOffset;
};

void nextParameter(int32_t handle, const ParameterOut& out) {
    // Makes this module's MFC state current until the function returns, as exported functions
    // called from another module need.
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    ScriptContext* context = findContext(handle);
    ParameterEntry* entry = context != nullptr ? context->parameterCursor : nullptr;
    // An unknown handle and the end of the list look the same to the caller: empty texts and
    // zeros. Further calls at the end give the same again.
    if (entry == nullptr) {
        copyBounded(out.name, ZENTREL_NAME_BUFFER_SIZE, "");
        copyBounded(out.record, ZENTREL_RECORD_BUFFER_SIZE, "");
        copyBounded(out.field, ZENTREL_FIELD_BUFFER_SIZE, "");
        setOut(out.nameLength, 0);
        setOut(out.usage, 0);
        setOut(out.timeOffset, 0.0);
        return;
    }
    setOut(out.nameLength, copyBounded(out.name, ZENTREL_NAME_BUFFER_SIZE, entry->name));
    copyBounded(out.record, ZENTREL_RECORD_BUFFER_SIZE, entry->recordName);
    copyBounded(out.field, ZENTREL_FIELD_BUFFER_SIZE, entry->fieldName);
    setOut(out.usage, static_cast<int32_t>(entry->usage));
    setOut(out.timeOffset, entry->timeOffset);
    // The cursor belongs to the context, so the three exports share one walk: mixing them on a
    // handle continues it rather than starting anew.
    context->parameterCursor = entry->next;
}

ParameterEntry* findEntry(int32_t handle, const char* name) {
    ScriptContext* context = findContext(handle);
    if (context == nullptr || name == nullptr) return nullptr;
    return findParameter(*context, name);
}

// Also the starting result of both value exports, kept whenever they return before a conversion
// takes place.
constexpr int32_t kNameNotFound = 1;

// The handle of the parsed script, or 0 with Memory Full in the calculation when the heap ran
// out outside the parse itself (the context, the handle map).
int32_t parseReportingMemoryFull(ICalculation* calculation, const char* script,
                                 uint8_t timeShiftCalls) {
    try {
        return parseIntoHandle(calculation, script, timeShiftCalls);
    } catch (const std::bad_alloc&) {
        reportMemoryFullToHost(calculation, script);
        return 0;
    }
}

}  // namespace

ZENTREL_EXPORT void parse_simple_calc2(ICalculation* calculation, const char* script,
                                       int32_t* handle) {
    setOut(handle, 0);
    // Must precede the parse, because the report is made when the heap has already run out.
    prepareMemoryFullReport();
    runGuarded([&] { setOut(handle, parseReportingMemoryFull(calculation, script, 0)); });
}

ZENTREL_EXPORT void parse_simple_calc3(ICalculation* calculation, const char* script,
                                       int32_t* handle, uint8_t timeShiftCalls) {
    setOut(handle, 0);
    prepareMemoryFullReport();
    runGuarded(
        [&] { setOut(handle, parseReportingMemoryFull(calculation, script, timeShiftCalls)); });
}

ZENTREL_EXPORT void parse_simple_calc(const char* script, int32_t* handle, int32_t* errorPosition,
                                      char* message, int32_t* messageLength, IUnknown* host,
                                      int32_t /*unused*/) {
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    setOut(handle, 0);
    setOut(errorPosition, 0);
    copyBounded(message, ZENTREL_MESSAGE_BUFFER_SIZE, "");
    setOut(messageLength, 0);
    ICalculation* calculation = nullptr;
    // Without a calculation the script is still parsed and filed, but the error outputs keep their
    // zero and empty values.
    if (host != nullptr &&
        host->QueryInterface(IID_ICalculation, reinterpret_cast<void**>(&calculation)) != S_OK) {
        calculation = nullptr;
    }
    prepareMemoryFullReport();
    runGuarded([&] {
        setOut(handle, parseReportingMemoryFull(calculation, script, 0));
        // Memory Full is read here too, since parseReportingMemoryFull returns normally after
        // reporting it.
        if (calculation != nullptr) readError(calculation, errorPosition, message, messageLength);
    });
    // Balances the reference from QueryInterface; a filed context still has its own.
    if (calculation != nullptr) calculation->Release();
}

ZENTREL_EXPORT void next_parameter(int32_t handle, char* name, int32_t* nameLength,
                                   int32_t* usage) {
    runGuarded([&] { nextParameter(handle, {name, nullptr, nullptr, nameLength, usage, nullptr}); });
}

ZENTREL_EXPORT void next_parameter2(int32_t handle, char* name, char* record, char* field,
                                    int32_t* nameLength, int32_t* usage) {
    runGuarded([&] { nextParameter(handle, {name, record, field, nameLength, usage, nullptr}); });
}

ZENTREL_EXPORT void next_parameter3(int32_t handle, char* name, char* record, char* field,
                                    int32_t* nameLength, int32_t* usage, double* timeOffset) {
    runGuarded([&] { nextParameter(handle, {name, record, field, nameLength, usage, timeOffset}); });
}

ZENTREL_EXPORT int32_t get_param_value(int32_t handle, const char* name, VARIANT* value,
                                       int16_t* status, int16_t* level) {
    int32_t result = kNameNotFound;
    runGuarded([&] {
        // Tested apart from findEntry because an unknown handle zeroes status and level, while an
        // unknown name leaves them untouched.
        if (findContext(handle) == nullptr) {
            setOut(status, int16_t{0});
            setOut(level, int16_t{0});
            return;
        }
        ParameterEntry* entry = findEntry(handle, name);
        if (entry == nullptr) return;
        // Written before the conversion, so the caller has them even when the value is refused or
        // not asked for.
        setOut(status, statusOf(entry->value));
        setOut(level, entry->value.level);
        if (value == nullptr) return;
        result = valueToVariant(entry->value, *value);
        // No code of its own for a text the heap had no room for: not given as an empty one.
        if (result == kConversionNoMemory) result = kConversionRefused;
    });
    return result;
}

ZENTREL_EXPORT int32_t set_param_value(int32_t handle, const char* name, VARIANT value,
                                       int16_t status, int16_t level) {
    int32_t result = kNameNotFound;
    runGuarded([&] {
        ParameterEntry* entry = findEntry(handle, name);
        if (entry == nullptr) return;
        setStatus(entry->value, status);
        entry->value.level = level;
        // Converts straight into the parameter table's entry, where get_param_value reads it, and
        // returns the conversion's own code.
        result = variantToValue(value, entry->value);
    });
    return result;
}

ZENTREL_EXPORT void free_simple_calc(int32_t handle) {
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    runGuarded([&] { freeContext(takeContext(handle)); });
}
