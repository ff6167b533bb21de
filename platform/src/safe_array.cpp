// One-dimensional SAFEARRAYs, as OLE Automation lays them out: the descriptor, with the
// element type kept in a header just before it (where Windows keeps it), and the elements in
// one block. Arrays of more dimensions are not made here.
#include <cstring>
#include <new>

#include "platform/com_base.h"
#include "platform/ole_auto.h"

namespace {

// Creates, copies, reads, writes and destroys vectors whose elements may own a string, an object
// reference or a nested variant. SafeArrayCreateVector turns the element type into a feature bit
// and an element size in the descriptor; clearElement and copyInto branch on that bit, so
// ownership follows fFeatures and not the type in the header. A zeroed element owns nothing, and
// the failure and destroy paths rely on that. The lock calls and the data access calls share one
// count in the descriptor, which SafeArrayDestroy checks before it frees.
constexpr USHORT kFeatureHaveVartype = 0x0080;
constexpr USHORT kFeatureBstr = 0x0100;
constexpr USHORT kFeatureUnknown = 0x0200;
constexpr USHORT kFeatureDispatch = 0x0400;
constexpr USHORT kFeatureVariant = 0x0800;

// Through operator new, as the library's own blocks, so that a replacement of it sees the
// arrays too; null when the heap is exhausted.
void* zeroedBlock(size_t bytes) {
    void* block = ::operator new(bytes, std::nothrow);
    if (block != nullptr) std::memset(block, 0, bytes);
    return block;
}

// Room before the descriptor for the element type, keeping the descriptor pointer-aligned.
struct ArrayHeader {
    alignas(alignof(void*) > 4 ? alignof(void*) : 4) VARTYPE vt;
};

// Steps back from the descriptor to the start of the allocated block, so this is also the address
// that must be given to operator delete.
ArrayHeader* headerOf(SAFEARRAY* array) {
    return reinterpret_cast<ArrayHeader*>(reinterpret_cast<char*>(array) - sizeof(ArrayHeader));
}

// The size of one element and its feature flag; 0 for a type no array holds.
ULONG elementSize(VARTYPE vt, USHORT& feature) {
    // Zero stays for plain types, whose elements are then copied as bytes and own nothing.
    feature = 0;
    switch (vt) {
    case VT_VARIANT: feature = kFeatureVariant; return sizeof(VARIANT);
    case VT_BSTR: feature = kFeatureBstr; return sizeof(BSTR);
    case VT_DISPATCH: feature = kFeatureDispatch; return sizeof(IDispatch*);
    case VT_UNKNOWN: feature = kFeatureUnknown; return sizeof(IUnknown*);
    case VT_I1: case VT_UI1: return 1;
    case VT_I2: case VT_UI2: case VT_BOOL: return 2;
    case VT_I4: case VT_UI4: case VT_INT: case VT_UINT: case VT_R4: case VT_ERROR: return 4;
    case VT_I8: case VT_UI8: case VT_R8: case VT_CY: case VT_DATE: return 8;
    default: return 0;
    }
}

char* elementAt(SAFEARRAY* array, LONG index) {
    // Needs an index that validIndex has accepted. The difference then fits a LONG, as
    // SafeArrayCreateVector allows at most 0x7FFFFFFF elements. With lower bound 5, index 7 and
    // 4-byte elements, the offset is 2 and the address is pvData + 8.
    const LONG offset = index - array->rgsabound[0].lLbound;
    return static_cast<char*>(array->pvData) + static_cast<size_t>(offset) * array->cbElements;
}

bool validIndex(const SAFEARRAY* array, const LONG* indices) {
    if (indices == nullptr) return false;
    const SAFEARRAYBOUND& bound = array->rgsabound[0];
    // Widened before subtracting, since an arbitrary index minus the lower bound can overflow a
    // LONG: 2147483647 less -1 does.
    const long long offset = static_cast<long long>(*indices) - bound.lLbound;
    return offset >= 0 && offset < static_cast<long long>(bound.cElements);
}

// Frees what one element owns and leaves it zeroed.
void clearElement(const SAFEARRAY* array, char* element) {
    if ((array->fFeatures & kFeatureVariant) != 0) {
        VariantClear(reinterpret_cast<VARIANT*>(element));
    } else if ((array->fFeatures & kFeatureBstr) != 0) {
        SysFreeString(*reinterpret_cast<BSTR*>(element));
    } else if ((array->fFeatures & (kFeatureUnknown | kFeatureDispatch)) != 0) {
        if (IUnknown* object = *reinterpret_cast<IUnknown**>(element)) object->Release();
    }
    // Also covers the string and object branches, which leave the old pointer behind.
    std::memset(element, 0, array->cbElements);
}

// Copies a value into an element the caller has cleared.
HRESULT copyInto(const SAFEARRAY* array, char* element, const void* value) {
    // What value means depends on the kind: for variants and plain types it is the address of the
    // data, for strings and objects it is the BSTR or interface pointer itself.
    if ((array->fFeatures & kFeatureVariant) != 0) {
        VARIANT* target = reinterpret_cast<VARIANT*>(element);
        VariantInit(target);
        return VariantCopy(target, static_cast<const VARIANT*>(value));
    }
    if ((array->fFeatures & kFeatureBstr) != 0) {
        const BSTR text = static_cast<BSTR>(const_cast<void*>(value));
        BSTR copy = nullptr;
        if (text != nullptr) {
            // Copied by byte length, so embedded zeros and an odd length survive. A null text
            // stays null here.
            copy = SysAllocStringByteLen(reinterpret_cast<LPCSTR>(text), SysStringByteLen(text));
            if (copy == nullptr) return E_OUTOFMEMORY;
        }
        *reinterpret_cast<BSTR*>(element) = copy;
        return S_OK;
    }
    if ((array->fFeatures & (kFeatureUnknown | kFeatureDispatch)) != 0) {
        IUnknown* object = static_cast<IUnknown*>(const_cast<void*>(value));
        if (object != nullptr) object->AddRef();
        *reinterpret_cast<IUnknown**>(element) = object;
        return S_OK;
    }
    std::memcpy(element, value, array->cbElements);
    return S_OK;
}

}  // namespace

SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, LONG lowerBound, ULONG elements) {
    USHORT feature = 0;
    const ULONG size = elementSize(vt, feature);
    // Dividing avoids overflow in the product and keeps the data below 2 GB: 4-byte elements stop
    // at 536870911. An unsupported type, whose size is 0, is refused before the division.
    if (size == 0 || elements > 0x7FFFFFFFu / size) return nullptr;
    void* block = zeroedBlock(sizeof(ArrayHeader) + sizeof(SAFEARRAY));
    if (block == nullptr) return nullptr;
    SAFEARRAY* array = reinterpret_cast<SAFEARRAY*>(static_cast<char*>(block) + sizeof(ArrayHeader));
    headerOf(array)->vt = vt;
    array->cDims = 1;
    array->fFeatures = static_cast<USHORT>(kFeatureHaveVartype | feature);
    array->cbElements = size;
    array->rgsabound[0] = SAFEARRAYBOUND{elements, lowerBound};
    // An empty array is valid and keeps a null pvData.
    if (elements > 0) {
        array->pvData = zeroedBlock(static_cast<size_t>(elements) * size);
        if (array->pvData == nullptr) {
            ::operator delete(block);
            return nullptr;
        }
    }
    return array;
}

SAFEARRAY* SafeArrayCreate(VARTYPE vt, UINT dimensions, SAFEARRAYBOUND* bounds) {
    if (dimensions != 1 || bounds == nullptr) return nullptr;
    return SafeArrayCreateVector(vt, bounds[0].lLbound, bounds[0].cElements);
}

HRESULT SafeArrayDestroy(SAFEARRAY* array) {
    if (array == nullptr) return S_OK;
    // Refused before anything is freed, so a locked array stays whole. VariantClear passes this
    // failure on and keeps its variant.
    if (array->cLocks != 0) return DISP_E_ARRAYISLOCKED;
    // What the elements own goes first, while their block still exists. For an empty array the
    // loop does not run and deleting the null pvData does nothing.
    for (ULONG i = 0; i < array->rgsabound[0].cElements; ++i) {
        clearElement(array, static_cast<char*>(array->pvData) + static_cast<size_t>(i) * array->cbElements);
    }
    ::operator delete(array->pvData);
    ::operator delete(headerOf(array));
    return S_OK;
}

HRESULT SafeArrayCopy(SAFEARRAY* source, SAFEARRAY** copy) {
    if (copy == nullptr) return E_INVALIDARG;
    *copy = nullptr;
    // A null array copies as null with success, which lets VariantCopy copy an array variant that
    // holds no array.
    if (source == nullptr) return S_OK;
    VARTYPE vt = VT_EMPTY;
    HRESULT result = SafeArrayGetVartype(source, &vt);
    if (FAILED(result)) return result;
    // The copy starts with a lock count of zero, whatever the source's count is.
    SAFEARRAY* made = SafeArrayCreateVector(vt, source->rgsabound[0].lLbound,
                                            source->rgsabound[0].cElements);
    if (made == nullptr) return E_OUTOFMEMORY;
    for (ULONG i = 0; i < source->rgsabound[0].cElements; ++i) {
        const size_t offset = static_cast<size_t>(i) * source->cbElements;
        const char* from = static_cast<const char*>(source->pvData) + offset;
        const void* value = from;
        // Strings and objects are stored as pointers, and copyInto wants the pointer itself, so it
        // is read out of the element; the other kinds pass the element's address.
        if ((source->fFeatures & (kFeatureBstr | kFeatureUnknown | kFeatureDispatch)) != 0) {
            value = *reinterpret_cast<void* const*>(from);
        }
        result = copyInto(made, static_cast<char*>(made->pvData) + offset, value);
        if (FAILED(result)) {
            // The elements not yet reached are still zero, so destroying the partial copy frees
            // just what was copied so far.
            SafeArrayDestroy(made);
            return result;
        }
    }
    *copy = made;
    return S_OK;
}

HRESULT SafeArrayPutElement(SAFEARRAY* array, LONG* indices, void* value) {
    if (array == nullptr || array->cDims != 1) return E_INVALIDARG;
    if (!validIndex(array, indices)) return DISP_E_BADINDEX;
    char* element = elementAt(array, *indices);
    // The new value is made before the old one goes, so a failed copy keeps the element.
    char kept[sizeof(VARIANT)];
    // A VARIANT is the largest element elementSize gives, so the buffer holds any kind. These raw
    // bytes carry the old value's ownership while copyInto overwrites the element.
    std::memcpy(kept, element, array->cbElements);
    const HRESULT result = copyInto(array, element, value);
    if (FAILED(result)) {
        std::memcpy(element, kept, array->cbElements);
        return result;
    }
    // Releasing the old value last also matters when the same object is put back: its count goes
    // up before it goes down, so it cannot reach zero in between.
    clearElement(array, kept);
    return S_OK;
}

HRESULT SafeArrayGetElement(SAFEARRAY* array, LONG* indices, void* value) {
    if (array == nullptr || array->cDims != 1 || value == nullptr) return E_INVALIDARG;
    if (!validIndex(array, indices)) return DISP_E_BADINDEX;
    const char* element = elementAt(array, *indices);
    if ((array->fFeatures & kFeatureVariant) != 0) {
        VARIANT* target = static_cast<VARIANT*>(value);
        // The caller's variant is initialised, not cleared, so a value it held before is not
        // freed.
        VariantInit(target);
        return VariantCopy(target, reinterpret_cast<const VARIANT*>(element));
    }
    if ((array->fFeatures & (kFeatureBstr | kFeatureUnknown | kFeatureDispatch)) != 0) {
        char* target = static_cast<char*>(value);
        // The caller receives a string copy or an added reference of its own and must free or
        // release it.
        return copyInto(array, target, *reinterpret_cast<void* const*>(element));
    }
    std::memcpy(value, element, array->cbElements);
    return S_OK;
}

UINT SafeArrayGetDim(SAFEARRAY* array) { return array == nullptr ? 0 : array->cDims; }

UINT SafeArrayGetElemsize(SAFEARRAY* array) { return array == nullptr ? 0 : array->cbElements; }

HRESULT SafeArrayGetLBound(SAFEARRAY* array, UINT dimension, LONG* bound) {
    if (array == nullptr || bound == nullptr) return E_INVALIDARG;
    // Dimensions are numbered from 1.
    if (dimension != 1 || array->cDims != 1) return DISP_E_BADINDEX;
    *bound = array->rgsabound[0].lLbound;
    return S_OK;
}

HRESULT SafeArrayGetUBound(SAFEARRAY* array, UINT dimension, LONG* bound) {
    if (array == nullptr || bound == nullptr) return E_INVALIDARG;
    if (dimension != 1 || array->cDims != 1) return DISP_E_BADINDEX;
    // The upper bound is inclusive: lower bound 1 with 3 elements gives 3, and an empty array
    // gives one less than its lower bound, such as -1 for 0. The sum is made in 64 bits so that it
    // cannot wrap on the way.
    const SAFEARRAYBOUND& given = array->rgsabound[0];
    *bound = static_cast<LONG>(static_cast<long long>(given.lLbound) + given.cElements - 1);
    return S_OK;
}

HRESULT SafeArrayGetVartype(SAFEARRAY* array, VARTYPE* vt) {
    if (array == nullptr || vt == nullptr) return E_INVALIDARG;
    // Without this flag nothing vouches for a type stored before the descriptor, so the header is
    // not read.
    if ((array->fFeatures & kFeatureHaveVartype) == 0) return E_INVALIDARG;
    *vt = headerOf(array)->vt;
    return S_OK;
}

HRESULT SafeArrayLock(SAFEARRAY* array) {
    if (array == nullptr) return E_INVALIDARG;
    // Locks nest, and each needs its own unlock before the array can be destroyed. Putting and
    // getting elements do not look at the count.
    ++array->cLocks;
    return S_OK;
}

HRESULT SafeArrayUnlock(SAFEARRAY* array) {
    if (array == nullptr) return E_INVALIDARG;
    // An unmatched unlock is refused, as the count would otherwise wrap and the array would look
    // locked.
    if (array->cLocks == 0) return E_UNEXPECTED;
    --array->cLocks;
    return S_OK;
}

HRESULT SafeArrayAccessData(SAFEARRAY* array, void** data) {
    if (array == nullptr || data == nullptr) return E_INVALIDARG;
    // Taken as a lock so that the pointer handed out stays valid until SafeArrayUnaccessData. For
    // an empty array that pointer is null.
    ++array->cLocks;
    *data = array->pvData;
    return S_OK;
}

HRESULT SafeArrayUnaccessData(SAFEARRAY* array) { return SafeArrayUnlock(array); }
