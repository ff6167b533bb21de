// Creating and updating calculation tags: one writer fills the record's settings and script.
#include <string>

#include "catalogue/admin_frame.h"
#include "catalogue/calc_record.h"
#include "catalogue/catalogue.h"
#include "catalogue/tag_writes.h"
#include "com/bstr_text.h"
#include "com/export_guard.h"
#include "zentrel/zentrel.h"

namespace {

constexpr int32_t kValueFormatTag = 0x24170000;
constexpr int32_t kSteppedTag = 0x744E0000;

// The map entries of the settings written through the definition's map, in the order RDBVALS
// reads them.
enum MapEntry { kDescription, kUnits, kPlantArea, kGraphMaximum, kGraphMinimum, kEntries };
constexpr int32_t kMapTags[kEntries] = {0x59020000, 0x59030000, 0x59260000, 0x59040000,
                                        0x59050000};

constexpr int16_t kNameTooLong = -10;
constexpr int16_t kNotDecoded = -3;

struct CalcSettings {
    std::string description, valueFormat, script, units, plantArea, stepped;
    double graphMinimum = 0.0, graphMaximum = 0.0;
};

CalcSettings settingsOf(VARIANT* description, VARIANT* valueFormat, VARIANT* script,
                        VARIANT* units, VARIANT* plantArea, double* graphMinimum,
                        double* graphMaximum, VARIANT* stepped) {
    return CalcSettings{textArgument(description), textArgument(valueFormat),
                        textArgument(script),      textArgument(units),
                        textArgument(plantArea),   textArgument(stepped),
                        numberArgument(graphMinimum), numberArgument(graphMaximum)};
}

// What the writer answers: nothing, or the status block of the call it reports.
struct Written {
    bool failed = false;
    ERRSTAT status{};
    bool recordLeft = false;  // a new record the failure should have removed, still there
};

// Said after the message when a new record could not be removed again.
constexpr const char* kRecordLeft = " The new record could not be deleted.";

Written failure(const ERRSTAT& status) { return Written{true, status}; }

// A string value even when the message cannot be made: a failure never reads as success.
VARIANT messageOf(const Written& written) {
    VARIANT message{};
    message.vt = VT_BSTR;
    message.bstrVal = statusText(written.status);
    if (written.recordLeft) {
        BstrHolder text(message.bstrVal);
        const std::string joined = ansiFromBstr(text.get()) + kRecordLeft;
        message.bstrVal = bstrFromAnsi(joined.c_str(), joined.size());
    }
    return message;
}

// The settings written through the map; false at the first lookup or write that fails.
bool writeMapped(int32_t record, const CalcSettings& settings, const int32_t (&entries)[kEntries],
                 ERRSTAT& status) {
    int32_t tag = 0;
    auto target = [&](MapEntry entry) { return fieldTagFrom(entries[entry], tag, status); };
    if (!settings.description.empty() && entries[kDescription] > 0) {
        if (!target(kDescription)) return false;
        writeTextValue(record, tag, settings.description, status);
        if (status.err != 0) return false;
    }
    const struct {
        MapEntry entry;
        double value;
    } limits[] = {{kGraphMinimum, settings.graphMinimum}, {kGraphMaximum, settings.graphMaximum}};
    for (const auto& limit : limits) {
        if (entries[limit.entry] <= 0) continue;
        if (!target(limit.entry)) return false;
        writeGraphLimit(record, tag, limit.value, status);
        if (status.err != 0) return false;
    }
    const struct {
        MapEntry entry;
        const std::string& text;
    } texts[] = {{kPlantArea, settings.plantArea}, {kUnits, settings.units}};
    for (const auto& text : texts) {
        if (entries[text.entry] <= 0) continue;
        if (!target(text.entry)) return false;
        writeAscii(record, tag, text.text, status);
        if (status.err != 0) return false;
    }
    return true;
}

// A definition without a map has nothing written, not even the script. A stepped flag that
// cannot be written is reported, but the writing goes on.
Written writeCalcFields(int32_t record, int32_t definition, const CalcSettings& settings) {
    const int32_t map = findMapRecord(definition);
    if (map <= 0) return {};
    ERRSTAT status{};
    int32_t entries[kEntries];
    int32_t format = 0;
    if (!readMapEntries(map, kMapTags, entries, status) ||
        !decodeName(settings.valueFormat, format, status))
        return failure(status);
    writeRecordId(record, kValueFormatTag, format, status);
    if (status.err != 0) return failure(status);
    writeAscii(record, kSteppedTag, settings.stepped, status);
    const Written stepped = status.err != 0 ? failure(status) : Written{};
    if (!writeMapped(record, settings, entries, status) ||
        !writeScript(record, settings.script, status))
        return failure(status);
    return stepped;
}

// False when the record stays.
bool removeRecord(int32_t record) {
    ERRSTAT status{};
    MAKUNUSA(record, &status);
    DELETREC(record, &status);
    return status.err == 0;
}

// A failed write removes the record again, so that a message means no record was left, or
// says that one was; whatever throws out of the writer removes it too.
Written writeNewRecord(int32_t record, int32_t definition, const CalcSettings& settings) {
    try {
        Written written = writeCalcFields(record, definition, settings);
        if (written.failed) written.recordLeft = !removeRecord(record);
        return written;
    } catch (...) {
        removeRecord(record);
        throw;
    }
}

// Without a server, or unable to make it the default, nothing is tried.
bool connectCalcServer(CatalogueCall& call) {
    const int16_t server = connectNode(call.node.c_str(), call.status);
    if (server > 0) DaSetDefaultServer(server, &call.status);
    if (server <= 0 || call.status.err != 0) {
        call.answer(kNoServer);
        return false;
    }
    DaSelectServer(server, &call.status);
    return true;
}

void createCalcTag(CatalogueCall& call, const std::string& definitionName, const std::string& name,
                   const CalcSettings& settings) {
    ERRSTAT& status = call.status;
    int32_t definition = 0, record = 0;
    if (!connectCalcServer(call) || !decodeName(definitionName, definition, status)) return;
    switch (createRecord(definition, name, record, status)) {
    case Creation::NoFreeId: return call.answer("No free record ID.");
    case Creation::Failed: return;
    case Creation::Created: break;
    }
    // A record that cannot be made usable is still written; the final status test then reports
    // MAKUSABL's code and the record stays.
    MAKUSABL(record, &status);
    const Written written = writeNewRecord(record, definition, settings);
    if (written.failed) call.answer(messageOf(written));
}

void answerCreationCode(CatalogueCall& call) {
    if (call.settled) return;
    if (call.status.err == kNameTooLong)
        call.answer("Calculation name too long");
    else if (call.status.err == kNotDecoded)
        call.answer(
            "Definition record QX_CalcDef is not found, Tessora server does not support this "
            "feature.");
}

void updateCalcTag(CatalogueCall& call, const std::string& name, const CalcSettings& settings) {
    int32_t record = 0;
    if (!chooseAdminServer(call)) return;
    if (!decodeName(name, record, call.status)) return call.answer("No calculation record.");
    // The record's own definition: nothing checks it is a calculation record.
    const Written written = writeCalcFields(record, DEFINID(record), settings);
    if (written.failed) call.answer(messageOf(written));
}

}  // namespace

ZENTREL_EXPORT VARIANT CreateCalcTag(VARIANT* node, VARIANT* /*reserved*/, VARIANT* definition,
                                     VARIANT* name, VARIANT* description, VARIANT* valueFormat,
                                     VARIANT* script, VARIANT* units, VARIANT* plantArea,
                                     double* graphMinimum, double* graphMaximum,
                                     VARIANT* stepped) {
    return catalogueCall(node, [&](CatalogueCall& call) {
        const std::string definitionName = textArgument(definition);
        const std::string calcName = textArgument(name);
        const CalcSettings settings = settingsOf(description, valueFormat, script, units,
                                                 plantArea, graphMinimum, graphMaximum, stepped);
        if (!call.require({&call.node, &definitionName, &calcName},
                          "Node Name and calculation name required."))
            return;
        createCalcTag(call, definitionName, calcName, settings);
        answerCreationCode(call);
    });
}

ZENTREL_EXPORT VARIANT UpdateCalcTag(VARIANT* node, VARIANT* /*reserved*/, VARIANT* name,
                                     VARIANT* description, VARIANT* valueFormat, VARIANT* script,
                                     VARIANT* units, VARIANT* plantArea, double* graphMinimum,
                                     double* graphMaximum, VARIANT* stepped) {
    return catalogueCall(node, [&](CatalogueCall& call) {
        const std::string calcName = textArgument(name);
        const CalcSettings settings = settingsOf(description, valueFormat, script, units,
                                                 plantArea, graphMinimum, graphMaximum, stepped);
        if (!call.require({&call.node, &calcName}, "Node name and calculation name required."))
            return;
        updateCalcTag(call, calcName, settings);
    });
}
