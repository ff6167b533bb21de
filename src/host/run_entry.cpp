// The script run entry: parse and bind, load the inputs from the host, execute, and store
// the written outputs back, only after a clean run.
#include <new>
#include <optional>
#include <vector>

#include "binding/binder.h"
#include "binding/binding_transcript.h"
#include "binding/parameter_table.h"
#include "frontend/lexer.h"
#include "com/bstr_text.h"
#include "com/calc_interfaces.h"
#include "com/export_guard.h"
#include "com/variant_holder.h"
#include "base/thread_scratch.h"
#include "host/run_entry.h"
#include "host/kept_scripts.h"
#include "value/text_budget.h"
#include "value/variant_conversion.h"
#include "interp/interpreter.h"
#include "platform/afx_module.h"
#include "platform/ole_auto.h"
#include "zentrel/zentrel.h"

namespace {

// The COM methods' own convention: on 32-bit Windows a pointer to one is a different type.
using TextGetter = HRESULT (STDMETHODCALLTYPE ICalcParameter::*)(BSTR*);

void hostText(ICalcParameter* parameter, TextGetter getter, std::string& out) {
    BstrHolder text;
    (parameter->*getter)(text.out());
    ansiFromBstr(text.get(), out);
}

// The entry holds its host parameter's reference for the whole run: load and store borrow it.
void loadEntry(ParameterEntry& entry) {
    ICalcParameter* parameter = entry.hostParameter;
    if (parameter == nullptr) return;
    VariantHolder variant;
    SHORT level = kLevelNoLevel;
    SHORT status = kStatusNoStatus;
    DATE timestamp = 0;
    parameter->GetValue(&variant.get(), &level, &status, &timestamp);
    LONG recordId = 0, fieldTag = 0, recordAux = 0;
    parameter->GetRecordRef(&recordId, &fieldTag, &recordAux);
    CalcValue& value = entry.value;
    variantToValue(variant.get(), value);
    setStatus(value, status);
    value.level = level;
    value.recordId = recordId;
    value.fieldTag = fieldTag;
    value.recordAux = recordAux;
    value.timestamp = timestamp;
    LONG integer = 0;
    parameter->get_HostIntegerB(&integer);
    value.attrLong2 = integer;
    hostText(parameter, &ICalcParameter::get_HostText1, value.attrText1);
    hostText(parameter, &ICalcParameter::get_HostText2, value.attrText2);
    hostText(parameter, &ICalcParameter::get_HostText3, value.attrText3);
    hostText(parameter, &ICalcParameter::get_HostText4, value.attrText4);
    noteHostTexts(value);
    integer = 0;
    parameter->get_HostIntegerA(&integer);
    value.attrLong1 = integer;
}

// The texts of one store, made before anything is stored; kept by the thread from run to run.
struct OutputTexts {
    std::vector<VARIANT> texts;
    void clear() {
        for (VARIANT& text : texts) VariantClear(&text);
        texts.clear();
    }
};

void storeEntry(ParameterEntry& entry, VARIANT& variant) {
    ICalcParameter* parameter = entry.hostParameter;
    if (parameter == nullptr) return;
    SHORT level = entry.value.level;
    SHORT status = statusOf(entry.value);
    DATE timestamp = entry.value.timestamp;
    parameter->SetValue(&variant, &level, &status, &timestamp);
}

void loadInputs(ScriptContext& context) {
    for (ParameterEntry* entry = context.parameters; entry != nullptr; entry = entry->next) {
        if (entry->usage == Input || entry->usage == InputOutput) loadEntry(*entry);
    }
}

bool storedOutput(const ParameterEntry& entry) {
    const bool output =
        entry.usage == Output || entry.usage == InputOutput || entry.usage == PartialOutput;
    return output && entry.value.written != 0;
}

// All the written outputs or none: a text is the one value whose making can fail (the heap has
// no room for its BSTR), so the texts are made before the first value is stored, and a failure
// ends the run with Memory Full and the host's parameters as they were.
void storeOutputs(ScriptContext& context) {
    std::optional<ScratchInUse<OutputTexts>> made;
    for (ParameterEntry* entry = context.parameters; entry != nullptr; entry = entry->next) {
        if (!storedOutput(*entry) || entry->value.type != Character) continue;
        if (!made) made.emplace();
        VARIANT& text = made->get().texts.emplace_back();
        VariantInit(&text);
        if (valueToVariant(entry->value, text) != kConversionDone) throw std::bad_alloc();
    }
    size_t nextText = 0;
    for (ParameterEntry* entry = context.parameters; entry != nullptr; entry = entry->next) {
        if (!storedOutput(*entry)) continue;
        if (entry->value.type == Character) {
            storeEntry(*entry, made->get().texts[nextText++]);
            continue;
        }
        VariantHolder variant;
        if (valueToVariant(entry->value, variant.get()) == kConversionDone) {
            storeEntry(*entry, variant.get());
        }
    }
}

// The step's result; false when it raised a script error (reported already) or ran out of
// memory (reported here).
template <typename Step>
bool reportingErrors(ScriptContext& context, Step step) {
    try {
        return step();
    } catch (const ScriptError&) {
    } catch (const std::bad_alloc&) {
        reportMemoryFull(context);
    }
    return false;
}

// A kept context takes its host parameters again, and asks its formulas again between them;
// a new one parses and binds. Throws BindingChanged when a kept script's formulas changed.
bool prepare(ScriptContext& context, bool kept) {
    if (!kept) return buildScript(context) == Success;
    return reportingErrors(context, [&] {
        if (context.transcript != nullptr) {
            replayBinding(context);
        } else {
            attachHostParameters(context);
        }
        return true;
    });
}

// True for a clean run: parsed, loaded, executed and stored without an error.
bool run(ScriptContext& context, bool kept) {
    if (!prepare(context, kept)) return false;
    const RunTextBudget texts(&context, &textsHeldByRun);
    return reportingErrors(context, [&] {
        loadInputs(context);
        if (executeScript(context) != Success) return false;
        storeOutputs(context);
        return true;
    });
}

// Parses or takes the kept script, runs it, and keeps it after a clean run.
void runScript(ICalculation* calculation, int32_t keltraxMode, const char* script,
               uint8_t timeShiftCalls, int32_t suppressTagSetValue) {
    const ScriptKey key{script, keltraxMode, timeShiftCalls};
    ScriptContext* context = takeKeptScript(key);
    const bool kept = context != nullptr;
    auto fresh = [&] {
        // A kept script was parsed after the front end's one-time initialisation.
        ensureFrontEndInitialised();
        context = newScriptContext();
        context->keltraxMode = keltraxMode;
        context->timeShiftCalls = timeShiftCalls;
    };
    if (!kept) fresh();
    auto given = [&] {
        context->host = calculation;
        context->text = script;
        context->suppressTagSetValue = suppressTagSetValue;
    };
    given();
    bool clean = false;
    try {
        try {
            clean = run(*context, kept);
        } catch (const BindingChanged&) {
            // Its formulas are not what the script was bound against: bound afresh.
            releaseKeptScript(context);
            context = nullptr;
            fresh();
            given();
            clean = run(*context, false);
        }
    } catch (...) {
        if (context != nullptr) releaseKeptScript(context);
        throw;
    }
    // A run that failed is not kept: the next one parses afresh and fails the same way.
    if (clean) {
        keepScript(context, key);
    } else {
        releaseKeptScript(context);
    }
}

}  // namespace

ZENTREL_EXPORT void execute_zentrel_exx(ICalculation* calculation, int32_t keltraxMode,
                                        const char* script, uint8_t timeShiftCalls,
                                        int32_t suppressTagSetValue) {
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    prepareMemoryFullReport();
    runGuarded([&] {
        try {
            runScript(calculation, keltraxMode, script, timeShiftCalls, suppressTagSetValue);
        } catch (const std::bad_alloc&) {
            // Out of memory before a context could take the report.
            reportMemoryFullToHost(calculation, script);
        }
    });
}

void releaseOutputTexts() { releaseThreadScratch<OutputTexts>(); }
