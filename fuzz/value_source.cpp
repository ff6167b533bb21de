/*
 * Turns the input's bytes into VARIANTs and host values. One byte picks a kind and the bytes after
 * it fill the payload; lists, value objects and arrays call back into readVariant for their
 * contents, so values nest. Objects made on the way are registered with MadeObjects, which holds a
 * reference on each until releaseAll cuts their links and lets them go.
 */
#include "value_source.h"

#include <functional>
#include <string>
#include <vector>

#include "com/bstr_text.h"
#include "platform/ole_auto.h"

namespace fuzzing {

namespace {

// The cells by-reference values point into: static, so that a reference never dangles, and
// used in turn, so that values read one after the other point to cells of their own.
union Cell {
    SHORT i2;
    LONG i4;
    BYTE ui1;
    float r4;
    double r8;
};
Cell cells[64];
// Counts on across inputs and is reduced only when used: the 65th cell taken is cells[0] again,
// and a by-reference value still pointing there then shows the new number.
size_t nextCell = 0;

Cell& takeCell() { return cells[nextCell++ % (sizeof cells / sizeof cells[0])]; }

// The result has to own what it holds, because VariantClear then frees the local's contents, such
// as the SAFEARRAY that array() hands in. For a VT_BYREF type it leaves the cell pointed to alone.
hostkit::Variant withType(VARTYPE vt, const std::function<void(VARIANT&)>& fill) {
    VARIANT made;
    VariantInit(&made);
    made.vt = vt;
    fill(made);
    hostkit::Variant owned(made);
    VariantClear(&made);
    return owned;
}

hostkit::Variant text(Bytes& bytes) {
    const std::string taken = bytes.text(40);
    return hostkit::Variant::text(taken.c_str());
}

// The kit's object of the byte's choice.
hostkit::Variant object(Bytes& bytes, MadeObjects& objects) {
    hostkit::Census& census = objects.census;
    IDispatch* made = nullptr;
    switch (bytes.byte() % 5) {
    case 0: {
        auto* object = new hostkit::PropertyObject(census);
        objects.keep(object, [object] {
            object->value = {};
            object->child = hostkit::Variant::object(nullptr);
            object->items.assign(object->items.size(), {});
        });
        made = object;
        break;
    }
    case 1: {
        std::vector<hostkit::Variant> elements;
        for (int i = bytes.byte() % 4; i > 0; --i) elements.push_back(readVariant(bytes, objects));
        auto* list = new hostkit::ValueList(census, std::move(elements));
        objects.keep(list, [list] { list->elements.clear(); });
        made = list;
        break;
    }
    case 2: {
        hostkit::Variant initial = readVariant(bytes, objects);
        // Read in a statement of its own: C++ leaves the order of arguments open, so two i16 calls
        // in one argument list could swap their values.
        const SHORT level = bytes.i16();
        auto* value = new hostkit::HostValue(census, std::move(initial), level, bytes.i16());
        objects.keep(value, [value] { value->value = {}; });
        made = value;
        break;
    }
    case 3: {
        auto* failing = new hostkit::FailingObject(census);
        // The ways that answer; the thrown ones are for the host-fault tests, which check a
        // crossing exception on purpose.
        failing->way = static_cast<hostkit::FailingObject::Way>(bytes.byte() % 4);
        objects.keep(failing, [] {});
        made = failing;
        break;
    }
    default: return hostkit::Variant::object(nullptr);
    }
    hostkit::Variant held = hostkit::Variant::object(made);
    // Gives up the reference from new; the one in held and the one MadeObjects keeps remain.
    made->Release();
    return held;
}

// The count is read first, then the lower bound: bytes 3 and 2 give three elements at indexes 2, 3
// and 4. A count of 0 gives an empty array.
hostkit::Variant array(Bytes& bytes, MadeObjects& objects) {
    const auto count = static_cast<ULONG>(bytes.byte() % 4);
    SAFEARRAY* elements = SafeArrayCreateVector(VT_VARIANT, bytes.byte() % 3, count);
    LONG lower = 0;
    SafeArrayGetLBound(elements, 1, &lower);
    for (LONG i = 0; i < static_cast<LONG>(count); ++i) {
        LONG index = lower + i;
        hostkit::Variant element = readVariant(bytes, objects);
        SafeArrayPutElement(elements, &index, const_cast<VARIANT*>(&element.get()));
    }
    return withType(VT_ARRAY | VT_VARIANT, [&](VARIANT& v) { v.parray = elements; });
}

}  // namespace

MadeObjects::~MadeObjects() { releaseAll(); }

void MadeObjects::keep(IDispatch* object, std::function<void()> unlink) {
    object->AddRef();
    made_.emplace_back(object, std::move(unlink));
}

// During the first loop the table still holds every object, so cutting links destroys none of
// them: two objects linked to each other go from two references to one, then to none. Clearing the
// table makes the destructor's later call do nothing.
void MadeObjects::releaseAll() {
    for (auto& [object, unlink] : made_) unlink();
    for (auto& [object, unlink] : made_) object->Release();
    made_.clear();
}

hostkit::Variant readVariant(Bytes& bytes, MadeObjects& objects) {
    switch (bytes.byte() % 20) {
    case 0: return hostkit::Variant::i4(bytes.i32());
    case 1: return hostkit::Variant::r8(bytes.f64());
    case 2: return text(bytes);
    case 3: return withType(VT_R4, [&](VARIANT& v) { v.fltVal = static_cast<float>(bytes.f64()); });
    case 4: return withType(VT_DATE, [&](VARIANT& v) { v.date = bytes.f64(); });
    case 5: return hostkit::Variant::boolean(bytes.byte() % 2 != 0);
    case 6: return withType(VT_I2, [&](VARIANT& v) { v.iVal = bytes.i16(); });
    case 7: return withType(VT_UI1, [&](VARIANT& v) { v.bVal = bytes.byte(); });
    case 8: return hostkit::Variant();
    case 9: return withType(VT_NULL, [](VARIANT&) {});
    case 10: return object(bytes, objects);
    case 11: return hostkit::Variant::error(bytes.i32());
    case 12: return withType(VT_CY, [&](VARIANT& v) { v.cyVal.int64 = bytes.i32(); });
    case 13: {
        Cell& cell = takeCell();
        cell.i4 = bytes.i32();
        return withType(VT_BYREF | VT_I4, [&](VARIANT& v) { v.plVal = &cell.i4; });
    }
    case 14: {
        Cell& cell = takeCell();
        cell.r8 = bytes.f64();
        return withType(VT_BYREF | VT_R8, [&](VARIANT& v) { v.pdblVal = &cell.r8; });
    }
    case 15: {
        Cell& cell = takeCell();
        cell.i2 = bytes.i16();
        return withType(VT_BYREF | VT_I2, [&](VARIANT& v) { v.piVal = &cell.i2; });
    }
    case 16: return array(bytes, objects);
    case 17: return withType(VT_I8, [&](VARIANT& v) { v.llVal = bytes.i32(); });
    case 18: {
        // A type code the conversions do not know.
        const auto vt = static_cast<VARTYPE>(bytes.i16() & 0x0FFF);
        // The mask has dropped VT_ARRAY and VT_BYREF, so 0x4003 became 3, VT_I4. Under VT_BSTR,
        // VT_DISPATCH or VT_UNKNOWN the integer written below would be taken for a pointer, so
        // these give an empty value and read no payload.
        if (vt == VT_BSTR || vt == VT_DISPATCH || vt == VT_UNKNOWN || vt == VT_VARIANT) return {};
        return withType(vt, [&](VARIANT& v) { v.llVal = bytes.i32(); });
    }
    default: return text(bytes);
    }
}

HostValue readHostValue(Bytes& bytes, MadeObjects& objects) {
    HostValue made;
    // Separate statements fix the reading order; changing it would give existing inputs other
    // values.
    made.value = readVariant(bytes, objects);
    made.level = bytes.i16();
    made.status = bytes.i16();
    made.timestamp = bytes.f64();
    return made;
}

}  // namespace fuzzing
