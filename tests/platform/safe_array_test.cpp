/*
 * Exercises the SAFEARRAY functions together with the VARIANT functions that own such arrays,
 * mostly through one-dimensional vectors. The tests follow ownership: putting an element stores a
 * copy or a new reference, getting one hands the caller its own, and destroying the array releases
 * what is left. They also pin down the error codes for bad indexes and locked arrays, and the
 * requests for which no array is made.
 */
#include <gtest/gtest.h>

#include <string>

#include "support/on_windows.h"
#include "platform/code_page.h"
#include "platform/com_base.h"
#include "platform/ole_auto.h"

namespace {

using OleString = std::basic_string<OLECHAR>;

// Makes reference counts visible. It starts at 1 for the test's own reference and does not delete
// itself at 0, so it can live on the stack.
class CountingUnknown final : public IUnknown {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** object) override {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }
    ULONG STDMETHODCALLTYPE Release() override { return --references; }
    ULONG references = 1;
};

// The caller owns the returned VARIANT and must pass it to VariantClear, which frees the string.
VARIANT textValue(const OLECHAR* text) {
    VARIANT value;
    VariantInit(&value);
    value.vt = VT_BSTR;
    value.bstrVal = SysAllocString(text);
    return value;
}

// SafeArrayGetElement hands out a copy, so the element is cleared here once its text has been
// taken.
OleString textAt(SAFEARRAY* array, LONG index) {
    VARIANT element;
    EXPECT_EQ(SafeArrayGetElement(array, &index, &element), S_OK);
    EXPECT_EQ(element.vt, VT_BSTR);
    OleString text(element.bstrVal, SysStringLen(element.bstrVal));
    VariantClear(&element);
    return text;
}

TEST(SafeArray, VectorOfVariantsCopiesInAndOutAndOwnsItsElements) {
    SAFEARRAY* array = SafeArrayCreateVector(VT_VARIANT, 0, 3);
    ASSERT_NE(array, nullptr);
    EXPECT_EQ(SafeArrayGetDim(array), 1u);
    EXPECT_EQ(array->cbElements, sizeof(VARIANT));
    VARTYPE vt = VT_EMPTY;
    EXPECT_EQ(SafeArrayGetVartype(array, &vt), S_OK);
    EXPECT_EQ(vt, VT_VARIANT);
    LONG lower = -1, upper = -1;
    EXPECT_EQ(SafeArrayGetLBound(array, 1, &lower), S_OK);
    EXPECT_EQ(SafeArrayGetUBound(array, 1, &upper), S_OK);
    EXPECT_EQ(lower, 0);
    EXPECT_EQ(upper, 2);

    for (LONG i : {0, 1}) {
        VARIANT given = textValue(i == 0 ? OLESTR("first") : OLESTR("second"));
        EXPECT_EQ(SafeArrayPutElement(array, &i, &given), S_OK);
        VariantClear(&given);  // the array holds a copy of its own
    }
    LONG replaced = 0;
    VARIANT again = textValue(OLESTR("first, again"));
    EXPECT_EQ(SafeArrayPutElement(array, &replaced, &again), S_OK);  // the old one is freed
    VariantClear(&again);
    EXPECT_EQ(textAt(array, 0), OLESTR("first, again"));
    EXPECT_EQ(textAt(array, 1), OLESTR("second"));
    // The third element was not put, so it still reads as the VT_EMPTY it was created with.
    LONG untouched = 2;
    VARIANT empty;
    EXPECT_EQ(SafeArrayGetElement(array, &untouched, &empty), S_OK);
    EXPECT_EQ(empty.vt, VT_EMPTY);
    EXPECT_EQ(SafeArrayDestroy(array), S_OK);  // frees both texts (the sanitizer run checks)
}

TEST(SafeArray, RefusesWhatItCannotDo) {
    SAFEARRAY* array = SafeArrayCreateVector(VT_VARIANT, 1, 2);
    ASSERT_NE(array, nullptr);
    VARIANT value;
    VariantInit(&value);
    // With lower bound 1 and two elements the valid indexes are 1 and 2. The lowest LONG is
    // included because subtracting the lower bound from it would overflow.
    for (LONG outside : {0, 3, -2147483647 - 1}) {
        SCOPED_TRACE(outside);
        EXPECT_EQ(SafeArrayPutElement(array, &outside, &value), DISP_E_BADINDEX);
        EXPECT_EQ(SafeArrayGetElement(array, &outside, &value), DISP_E_BADINDEX);
    }
    LONG bound = 0;
    EXPECT_EQ(SafeArrayGetLBound(array, 2, &bound), DISP_E_BADINDEX);
    void* data = nullptr;
    // Access locks the array, and destroying it is refused until the matching unaccess. One
    // unaccess too many is reported as E_UNEXPECTED.
    EXPECT_EQ(SafeArrayAccessData(array, &data), S_OK);
    EXPECT_EQ(data, array->pvData);
    EXPECT_EQ(SafeArrayDestroy(array), DISP_E_ARRAYISLOCKED);
    EXPECT_EQ(SafeArrayUnaccessData(array), S_OK);
    EXPECT_EQ(SafeArrayUnaccessData(array), E_UNEXPECTED);
    EXPECT_EQ(SafeArrayDestroy(array), S_OK);

    EXPECT_EQ(SafeArrayCreateVector(static_cast<VARTYPE>(36), 0, 1), nullptr);
    SAFEARRAY* none = SafeArrayCreateVector(VT_BSTR, 0, 0);
    ASSERT_NE(none, nullptr);
    // An empty vector is still a real array. Its upper bound is lower bound + count - 1, here 0 +
    // 0 - 1 = -1.
    EXPECT_EQ(SafeArrayGetUBound(none, 1, &bound), S_OK);
    EXPECT_EQ(bound, -1);
    EXPECT_EQ(SafeArrayDestroy(none), S_OK);
}

TEST(SafeArray, ArraysOfInterfacesHoldTheirOwnReferences) {
    CountingUnknown object;
    SAFEARRAY* array = SafeArrayCreateVector(VT_UNKNOWN, 0, 1);
    ASSERT_NE(array, nullptr);
    LONG index = 0;
    // For interfaces the pointer itself is passed, not its address. The count goes from 1 to 2 on
    // put, to 3 on get, back to 2 on Release and to 1 when the array is destroyed.
    EXPECT_EQ(SafeArrayPutElement(array, &index, &object), S_OK);
    EXPECT_EQ(object.references, 2u);
    IUnknown* taken = nullptr;
    EXPECT_EQ(SafeArrayGetElement(array, &index, &taken), S_OK);
    EXPECT_EQ(taken, &object);
    EXPECT_EQ(object.references, 3u);
    taken->Release();
    EXPECT_EQ(SafeArrayDestroy(array), S_OK);
    EXPECT_EQ(object.references, 1u);
}

TEST(SafeArray, VariantsOwnTheirArrays) {
    VARIANT list;
    VariantInit(&list);
    list.vt = VT_ARRAY | VT_VARIANT;
    list.parray = SafeArrayCreateVector(VT_VARIANT, 0, 1);
    ASSERT_NE(list.parray, nullptr);
    LONG index = 0;
    VARIANT text = textValue(OLESTR("kept"));
    SafeArrayPutElement(list.parray, &index, &text);
    VariantClear(&text);

    VARIANT copy;
    // VariantCopy clears its destination first, so that must already be a valid VARIANT.
    VariantInit(&copy);
    ASSERT_EQ(VariantCopy(&copy, &list), S_OK);
    EXPECT_EQ(copy.vt, VT_ARRAY | VT_VARIANT);
    EXPECT_NE(copy.parray, list.parray);  // a deep copy: each variant frees its own
    EXPECT_EQ(textAt(copy.parray, 0), OLESTR("kept"));
    // With the original gone, the text can be read only if the copy has its own array and string.
    EXPECT_EQ(VariantClear(&list), S_OK);
    EXPECT_EQ(textAt(copy.parray, 0), OLESTR("kept"));
    EXPECT_EQ(VariantClear(&copy), S_OK);
    EXPECT_EQ(copy.vt, VT_EMPTY);
}

// Limits of our layer: one dimension only, and no vector whose size does not fit 32 bits.
TEST(SafeArray, RefusesSeveralDimensionsAndOversizedVectors) {
    SKIP_ON_WINDOWS("Windows makes arrays of several dimensions, and Wine a vector of 2^31-1 "
                    "VARIANTs (its byte size wraps around)");
    SAFEARRAYBOUND two[2] = {{2, 0}, {2, 0}};
    EXPECT_EQ(SafeArrayCreate(VT_VARIANT, 2, two), nullptr);
    // At 24 bytes for each VARIANT this would take 51539607528 bytes, far beyond 32 bits.
    EXPECT_EQ(SafeArrayCreateVector(VT_VARIANT, 0, 0x7FFFFFFF), nullptr);
}

}  // namespace
