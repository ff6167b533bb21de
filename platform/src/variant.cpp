#include <cstdint>

#include "platform/com_base.h"
#include "platform/ole_auto.h"

namespace {

constexpr VARTYPE kTypeMask = 0x0FFF;
constexpr VARTYPE kFlagMask = static_cast<VARTYPE>(VT_ARRAY | VT_BYREF);

bool isKnownType(VARTYPE vt) noexcept {
    if ((vt & ~(kTypeMask | kFlagMask)) != 0) {
        return false;  // VT_VECTOR, VT_RESERVED and unknown flag bits
    }
    const VARTYPE base = vt & kTypeMask;
    return base <= VT_DECIMAL || (base >= VT_I1 && base <= VT_UINT);
}

// The known types, without flags, whose value lies wholly in the structure: clearing frees
// nothing and a copy is a copy of bytes. Values crossing the host interface are mostly these.
// (15, between VT_DECIMAL and VT_I1, is no type.)
constexpr uint32_t kSelfContained = ((1u << (VT_UINT + 1)) - 1) &
                                    ~((1u << VT_BSTR) | (1u << VT_DISPATCH) | (1u << VT_UNKNOWN) |
                                      (1u << 15));

bool isSelfContained(VARTYPE vt) noexcept {
    return vt <= VT_UINT && ((kSelfContained >> vt) & 1u) != 0;
}

// COM forbids exceptions across interface calls; should a foreign AddRef or Release throw
// anyway, noexcept turns it into termination instead of unwinding through a C caller.
void addRef(IUnknown* object) noexcept {
    if (object != nullptr) {
        object->AddRef();
    }
}

void release(IUnknown* object) noexcept {
    if (object != nullptr) {
        object->Release();
    }
}

}  // namespace

void VariantInit(VARIANTARG* value) {
    if (value == nullptr) {
        return;
    }
    value->vt = VT_EMPTY;
    value->wReserved1 = 0;
    value->wReserved2 = 0;
    value->wReserved3 = 0;
}

HRESULT VariantClear(VARIANTARG* value) {
    if (value == nullptr) {
        return E_INVALIDARG;
    }
    if (isSelfContained(value->vt)) {
        value->vt = VT_EMPTY;
        return S_OK;
    }
    if (!isKnownType(value->vt)) {
        return DISP_E_BADVARTYPE;
    }
    // A by-reference variant points at storage its creator owns, so it frees nothing; a plain
    // array variant owns its array.
    if ((value->vt & (VT_BYREF | VT_ARRAY)) == VT_ARRAY) {
        const HRESULT destroyed = SafeArrayDestroy(value->parray);
        if (FAILED(destroyed)) return destroyed;
    } else if ((value->vt & (VT_BYREF | VT_ARRAY)) == 0) {
        switch (value->vt) {
        case VT_BSTR:
            SysFreeString(value->bstrVal);
            break;
        case VT_DISPATCH:
            release(value->pdispVal);
            break;
        case VT_UNKNOWN:
            release(value->punkVal);
            break;
        default:
            break;
        }
    }
    value->vt = VT_EMPTY;
    return S_OK;
}

HRESULT VariantCopy(VARIANTARG* target, const VARIANTARG* source) {
    if (target == nullptr || source == nullptr) {
        return E_INVALIDARG;
    }
    if (target == source) {
        return S_OK;
    }
    if (isSelfContained(source->vt) && isSelfContained(target->vt)) {
        *target = *source;
        return S_OK;
    }
    // The source is checked before the target is cleared, so that a copy that cannot be made
    // leaves the target's value in place.
    if (!isKnownType(source->vt)) {
        return DISP_E_BADVARTYPE;
    }
    SAFEARRAY* arrayCopy = nullptr;
    if ((source->vt & (VT_ARRAY | VT_BYREF)) == VT_ARRAY) {
        const HRESULT copied = SafeArrayCopy(source->parray, &arrayCopy);
        if (FAILED(copied)) {
            return copied;
        }
    }
    const HRESULT cleared = VariantClear(target);
    if (FAILED(cleared)) {
        SafeArrayDestroy(arrayCopy);
        return cleared;
    }
    if ((source->vt & (VT_ARRAY | VT_BYREF)) == VT_ARRAY) {
        *target = *source;
        target->parray = arrayCopy;
        return S_OK;
    }
    if (source->vt == VT_BSTR) {
        // By bytes, so that embedded zeros and an odd byte length survive the copy; a null
        // text copies as an empty one, as Windows' oleaut32 does.
        BSTR copy = SysAllocStringByteLen(reinterpret_cast<LPCSTR>(source->bstrVal),
                                          SysStringByteLen(source->bstrVal));
        if (copy == nullptr) {
            return E_OUTOFMEMORY;
        }
        *target = *source;
        target->bstrVal = copy;
        return S_OK;
    }
    // The whole structure, not just the union: a VT_DECIMAL uses the reserved words too.
    *target = *source;
    if (source->vt == VT_DISPATCH) {
        addRef(target->pdispVal);
    } else if (source->vt == VT_UNKNOWN) {
        addRef(target->punkVal);
    }
    return S_OK;
}
