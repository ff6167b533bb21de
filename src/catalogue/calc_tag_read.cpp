// Reading a calculation tag's settings and script back into the caller's values.
#include <new>
#include <string>

#include "catalogue/admin_frame.h"
#include "catalogue/calc_record.h"
#include "catalogue/catalogue.h"
#include "catalogue/tag_writes.h"
#include "catalogue/user_locale.h"
#include "com/export_guard.h"
#include "zentrel/zentrel.h"

namespace {

struct SettingField {
    int32_t tag;
    const char* unreadable;  // the answer when the field cannot be read
    bool number;             // shown with the user's decimal separator
    VARIANT* out;
};

// Out values are overwritten, never released: what they held is the caller's. A null one is
// not wanted.
// A text the heap has no room for ends the call with Memory Full, not with a value left out.
void store(VARIANT* out, const std::string& text) {
    if (out == nullptr) return;
    *out = stringValue(text.c_str());
    if (out->vt != VT_BSTR) throw std::bad_alloc();
}

struct CalcOuts {
    VARIANT *description, *graphMinimum, *graphMaximum, *stepped, *valueFormat, *plantArea,
        *units, *script;
};

// Each field is stored as soon as it is read: one that cannot be read leaves the later ones as
// they were.
bool readSettings(CatalogueCall& call, int32_t record, const CalcOuts& outs) {
    const SettingField fields[] = {
        {0x10050000, "Error read description.", false, outs.description},
        {0x24370000, "Error read graph minimum.", true, outs.graphMinimum},
        {0x24360000, "Error read graph maximum.", true, outs.graphMaximum},
        {0x744E0000, "Error read Stepped.", false, outs.stepped},
        {0x24170000, "Error read value format.", false, outs.valueFormat},
        {0x30140000, "Error read plant area.", false, outs.plantArea},
        {0x30130000, "Error read units.", false, outs.units},
    };
    std::string text;
    for (const SettingField& field : fields) {
        if (!readText(record, field.tag, text, call.status)) {
            call.answer(field.unreadable);
            return false;
        }
        store(field.out, field.number ? withUserDecimalSeparator(text) : text);
    }
    return true;
}

// A script whose line count or any line cannot be read is not stored: the final status test
// reports the code.
void readCalcTag(CatalogueCall& call, const std::string& name, const CalcOuts& outs) {
    int32_t record = 0;
    if (!chooseAdminServer(call)) return;
    if (!decodeName(name, record, call.status)) return call.answer("Error read record id.");
    std::string script;
    if (!readSettings(call, record, outs) || !readScript(record, script, call.status)) return;
    store(outs.script, script);
}

}  // namespace

ZENTREL_EXPORT VARIANT ReadCalcTagFields(VARIANT* node, VARIANT* /*reserved*/, VARIANT* name,
                                         VARIANT* description, VARIANT* graphMinimum,
                                         VARIANT* graphMaximum, VARIANT* stepped,
                                         VARIANT* valueFormat, VARIANT* plantArea, VARIANT* units,
                                         VARIANT* script) {
    return catalogueCall(node, [&](CatalogueCall& call) {
        const std::string calcName = textArgument(name);
        if (!call.require({&call.node, &calcName}, "Node name and record name required.")) return;
        readCalcTag(call, calcName,
                    CalcOuts{description, graphMinimum, graphMaximum, stepped, valueFormat,
                             plantArea, units, script});
    });
}
