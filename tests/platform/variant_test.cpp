/*
 * Checks VariantInit, VariantClear and VariantCopy by what they do to the type tag, the payload
 * and whatever the value owns. Ownership of interfaces is read off a counting object that lives on
 * the test's stack, so a test can set the count back to 1 and use the object again. Ownership of
 * strings has no counter and shows only as a leak, a double free or a read of freed memory. Where
 * a call must be refused, the tests also check that the value's tag was left as it was.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "support/on_windows.h"
#include "platform/com_base.h"
#include "platform/ole_auto.h"

namespace {

// Counts references so that tests can check that every AddRef has its Release.
class CountingDispatch final : public IDispatch {
public:
    // Every interface is refused, so a reference can be gained only through AddRef, where it is
    // counted.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** object) override {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }
    // Nothing is deleted at zero, because the tests read the count after the last Release.
    ULONG STDMETHODCALLTYPE Release() override { return --references; }
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
        *count = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*,
                                     EXCEPINFO*, UINT*) override {
        return E_NOTIMPL;
    }

    // Starts at 1: this is the reference that the first variant made from the object takes over.
    ULONG references = 1;
};

// Every byte becomes nonzero, so a field that should have been reset or copied but was not stands
// out.
VARIANT filledWithGarbage() {
    VARIANT value;
    std::memset(&value, 0xA5, sizeof value);
    return value;
}

// Stores the pointer without an AddRef, so the variant takes over a reference the caller already
// has. For tags that use another union member, callers pass null and set that member afterwards.
VARIANT makeDispatch(VARTYPE vt, IDispatch* object) {
    VARIANT value;
    VariantInit(&value);
    value.vt = vt;
    value.pdispVal = object;
    return value;
}

TEST(Variant, InitResetsTypeAndReservedWords) {
    VARIANT value = filledWithGarbage();
    VariantInit(&value);
    EXPECT_EQ(value.vt, VT_EMPTY);
    EXPECT_EQ(value.wReserved1, 0);
    EXPECT_EQ(value.wReserved2, 0);
    EXPECT_EQ(value.wReserved3, 0);
}

TEST(Variant, ClearReleasesOwnedInterfacesOnly) {
    CountingDispatch object;
    VARIANT owned = makeDispatch(VT_DISPATCH, &object);
    EXPECT_EQ(VariantClear(&owned), S_OK);
    EXPECT_EQ(object.references, 0u);
    EXPECT_EQ(owned.vt, VT_EMPTY);

    // The first clear used up the reference, so the count is put back by hand before the object is
    // owned again.
    object.references = 1;
    VARIANT unknown = makeDispatch(VT_UNKNOWN, nullptr);
    unknown.punkVal = &object;
    EXPECT_EQ(VariantClear(&unknown), S_OK);
    EXPECT_EQ(object.references, 0u);

    object.references = 1;
    IDispatch* slot = &object;
    // With VT_BYREF the variant holds the address of somebody else's pointer. The clear must empty
    // the variant, yet leave the count at 1.
    VARIANT byReference = makeDispatch(static_cast<VARTYPE>(VT_BYREF | VT_DISPATCH), nullptr);
    byReference.ppdispVal = &slot;
    EXPECT_EQ(VariantClear(&byReference), S_OK);
    EXPECT_EQ(object.references, 1u);
    EXPECT_EQ(byReference.vt, VT_EMPTY);

    // An interface tag with a null pointer is a valid value; the clear must not call Release
    // through it.
    for (VARTYPE vt : {VARTYPE{VT_DISPATCH}, VARTYPE{VT_UNKNOWN}}) {
        VARIANT null = makeDispatch(vt, nullptr);
        EXPECT_EQ(VariantClear(&null), S_OK);
    }
}

TEST(Variant, ClearFreesAnOwnedBstrButNotAReferencedOne) {
    // Ownership errors show up under the sanitizers: a leak if the owned string is kept, a
    // double free below if the referenced one is freed.
    VARIANT owned;
    VariantInit(&owned);
    owned.vt = VT_BSTR;
    owned.bstrVal = SysAllocString(OLESTR("owned"));
    EXPECT_EQ(VariantClear(&owned), S_OK);
    EXPECT_EQ(owned.vt, VT_EMPTY);

    BSTR text = SysAllocString(OLESTR("referenced"));
    VARIANT byReference;
    VariantInit(&byReference);
    byReference.vt = static_cast<VARTYPE>(VT_BYREF | VT_BSTR);
    byReference.pbstrVal = &text;
    EXPECT_EQ(VariantClear(&byReference), S_OK);
    // If the clear had followed the reference, this would read freed memory. The caller still owns
    // the text and frees it next.
    EXPECT_EQ(std::basic_string<OLECHAR>(text), OLESTR("referenced"));
    SysFreeString(text);
}

TEST(Variant, ClearRejectsUnknownTypesAndLeavesThemAlone) {
    // 15 falls between VT_DECIMAL (14) and VT_I1 (16), and 24 comes right after VT_UINT (23). The
    // last two put a flag on VT_I4 (3), giving 0x1003 and 0x8003: a good base type does not excuse
    // a flag the clear does not accept.
    for (int vt : {15, 24, 0x0FFF, 0x1000 | VT_I4, 0x8000 | VT_I4}) {
        SCOPED_TRACE(vt);
        VARIANT value;
        VariantInit(&value);
        value.vt = static_cast<VARTYPE>(vt);
        value.lVal = 7;
        EXPECT_EQ(VariantClear(&value), DISP_E_BADVARTYPE);
        EXPECT_EQ(value.vt, vt);
        EXPECT_EQ(value.lVal, 7);
    }
    for (int vt : {int{VT_EMPTY}, int{VT_NULL}, int{VT_I4}, int{VT_R8}, int{VT_DECIMAL}, int{VT_I1}, int{VT_UINT},
                   VT_ARRAY | VT_VARIANT, VT_BYREF | VT_VARIANT, VT_BYREF | VT_ARRAY | VT_BSTR}) {
        SCOPED_TRACE(vt);
        VARIANT value;
        VariantInit(&value);
        value.vt = static_cast<VARTYPE>(vt);
        // Null leaves the array case with nothing to destroy, and a clear that followed a
        // by-reference pointer would crash on it.
        value.byref = nullptr;
        EXPECT_EQ(VariantClear(&value), S_OK);
        EXPECT_EQ(value.vt, VT_EMPTY);
    }
}

// VT_RECORD (36): Windows clears a record through its IRecordInfo; our layer has no records, and
// the library makes none.
TEST(Variant, ClearRefusesRecords) {
    SKIP_ON_WINDOWS("Windows clears records through their IRecordInfo");
    VARIANT value;
    VariantInit(&value);
    value.vt = 36;
    value.lVal = 7;
    EXPECT_EQ(VariantClear(&value), DISP_E_BADVARTYPE);
    EXPECT_EQ(value.vt, 36);
    EXPECT_EQ(value.lVal, 7);
}

TEST(Variant, CopyOfBstrIsIndependentAndKeepsEveryByte) {
    const char bytes[] = {'a', '\0', 'b'};  // an embedded zero and an odd byte length
    VARIANT source;
    VariantInit(&source);
    source.vt = VT_BSTR;
    // Allocated by byte count, since three bytes need not be a whole number of characters. A copy
    // that rounded down to whole characters would lose the final byte.
    source.bstrVal = SysAllocStringByteLen(bytes, sizeof bytes);
    VARIANT target;
    VariantInit(&target);

    ASSERT_EQ(VariantCopy(&target, &source), S_OK);
    ASSERT_EQ(target.vt, VT_BSTR);
    ASSERT_NE(target.bstrVal, source.bstrVal);
    ASSERT_EQ(SysStringByteLen(target.bstrVal), sizeof bytes);
    EXPECT_EQ(std::memcmp(target.bstrVal, bytes, sizeof bytes), 0);

    // The source goes first, so the target's bytes can be read afterwards only if they are in an
    // allocation of its own.
    EXPECT_EQ(VariantClear(&source), S_OK);
    EXPECT_EQ(std::memcmp(target.bstrVal, bytes, sizeof bytes), 0);
    EXPECT_EQ(VariantClear(&target), S_OK);

    VARIANT nullText;
    VariantInit(&nullText);
    nullText.vt = VT_BSTR;
    nullText.bstrVal = nullptr;
    // A null text copies as an empty one of its own, as in Wine's oleaut32.
    ASSERT_EQ(VariantCopy(&target, &nullText), S_OK);
    EXPECT_EQ(target.vt, VT_BSTR);
    ASSERT_NE(target.bstrVal, nullptr);
    EXPECT_EQ(SysStringByteLen(target.bstrVal), 0u);
    // A BSTR of length 0 still has its terminator, so element 0 may be read.
    EXPECT_EQ(target.bstrVal[0], 0);
    EXPECT_EQ(VariantClear(&target), S_OK);
}

TEST(Variant, CopyBalancesReferencesAndClearsTheTargetFirst) {
    CountingDispatch previous;
    CountingDispatch copied;
    VARIANT target = makeDispatch(VT_DISPATCH, &previous);
    VARIANT source = makeDispatch(VT_DISPATCH, &copied);

    // The target's old reference is given up (previous goes from 1 to 0) and the copy takes one of
    // its own (copied goes from 1 to 2).
    ASSERT_EQ(VariantCopy(&target, &source), S_OK);
    EXPECT_EQ(previous.references, 0u);
    EXPECT_EQ(copied.references, 2u);
    EXPECT_EQ(target.pdispVal, &copied);

    // Source and target are the same variant here. Clearing the target first would destroy the
    // value about to be copied, so the call must succeed and leave the count at 2.
    EXPECT_EQ(VariantCopy(&target, &target), S_OK);
    EXPECT_EQ(copied.references, 2u);

    // Each variant gives back one reference, taking the count from 2 through 1 to 0.
    EXPECT_EQ(VariantClear(&target), S_OK);
    EXPECT_EQ(VariantClear(&source), S_OK);
    EXPECT_EQ(copied.references, 0u);

    copied.references = 1;
    source = makeDispatch(VT_UNKNOWN, nullptr);
    source.punkVal = &copied;
    ASSERT_EQ(VariantCopy(&target, &source), S_OK);
    EXPECT_EQ(copied.references, 2u);
    EXPECT_EQ(VariantClear(&target), S_OK);
    EXPECT_EQ(copied.references, 1u);
}

TEST(Variant, CopyOfReferencesAndScalarsIsBitwise) {
    CountingDispatch object;
    IDispatch* slot = &object;
    VARIANT source = makeDispatch(static_cast<VARTYPE>(VT_BYREF | VT_DISPATCH), nullptr);
    source.ppdispVal = &slot;
    VARIANT target;
    VariantInit(&target);
    ASSERT_EQ(VariantCopy(&target, &source), S_OK);
    EXPECT_EQ(target.vt, VT_BYREF | VT_DISPATCH);
    EXPECT_EQ(target.ppdispVal, &slot);
    // Both variants now point at the same slot, but neither owns the object, so no reference was
    // added.
    EXPECT_EQ(object.references, 1u);

    // The source can be retagged without a clear because a by-reference value owns nothing.
    source.vt = VT_I8;
    // The number needs more than 32 bits, so a copy that moved only the low half would be noticed.
    source.llVal = -0x123456789ALL;
    ASSERT_EQ(VariantCopy(&target, &source), S_OK);
    EXPECT_EQ(target.vt, VT_I8);
    EXPECT_EQ(target.llVal, -0x123456789ALL);
}

// Whatever the target held goes as a clear would take it (the sanitizers see a text that is
// not freed), and the copy is the source's every byte, reserved words included.
TEST(Variant, CopyOfAValueWithoutResourcesReplacesWhatTheTargetHeld) {
    const int sources[] = {VT_EMPTY, VT_NULL,    VT_I2,      VT_R8, VT_DATE, VT_ERROR,
                           VT_BOOL,  VT_VARIANT, VT_DECIMAL, VT_I1, VT_UINT};
    for (int vt : sources) {
        SCOPED_TRACE(vt);
        VARIANT source = filledWithGarbage();
        // Only the tag is made valid; the garbage stays in the payload and the reserved words,
        // where the comparisons below look for it.
        source.vt = static_cast<VARTYPE>(vt);

        CountingDispatch object;
        VARIANT target = makeDispatch(VT_DISPATCH, &object);
        ASSERT_EQ(VariantCopy(&target, &source), S_OK);
        EXPECT_EQ(object.references, 0u);
        // The whole structure is compared because a VT_DECIMAL keeps part of its number in the
        // words that other types reserve.
        EXPECT_EQ(std::memcmp(&target, &source, sizeof target), 0);

        object.references = 1;
        IDispatch* slot = &object;
        // The target holds a plain copy by now, so overwriting it loses no reference.
        target = makeDispatch(static_cast<VARTYPE>(VT_BYREF | VT_DISPATCH), nullptr);
        target.ppdispVal = &slot;
        ASSERT_EQ(VariantCopy(&target, &source), S_OK);
        EXPECT_EQ(object.references, 1u);
        EXPECT_EQ(std::memcmp(&target, &source, sizeof target), 0);

        VariantInit(&target);
        target.vt = VT_BSTR;
        target.bstrVal = SysAllocString(OLESTR("owned"));
        ASSERT_EQ(VariantCopy(&target, &source), S_OK);
        EXPECT_EQ(std::memcmp(&target, &source, sizeof target), 0);

        target.vt = VT_R8;
        target.dblVal = 1.5;
        ASSERT_EQ(VariantCopy(&target, &source), S_OK);
        EXPECT_EQ(std::memcmp(&target, &source, sizeof target), 0);
        // The payload is still garbage, so the clear must go by the tag alone and not take those
        // bytes for a pointer.
        EXPECT_EQ(VariantClear(&target), S_OK);
        EXPECT_EQ(target.vt, VT_EMPTY);
    }
}

TEST(Variant, CopyThatCannotBeMadeLeavesTheTargetAlone) {
    CountingDispatch object;
    VARIANT target = makeDispatch(VT_DISPATCH, &object);
    VARIANT source;
    VariantInit(&source);
    struct Case {
        int vt;
        HRESULT expected;
    };
    // 15 and 24 border the known types; 15 | VT_BYREF and 24 | VT_BYREF too.
    for (const Case& c : {Case{0x0FFF, DISP_E_BADVARTYPE}, Case{15, DISP_E_BADVARTYPE},
                          Case{24, DISP_E_BADVARTYPE}, Case{VT_BYREF | 15, DISP_E_BADVARTYPE},
                          Case{VT_BYREF | 24, DISP_E_BADVARTYPE}}) {
        SCOPED_TRACE(c.vt);
        source.vt = static_cast<VARTYPE>(c.vt);
        source.parray = nullptr;
        EXPECT_EQ(VariantCopy(&target, &source), c.expected);
        // The source has to be judged before the target is cleared. In the other order the target
        // would already be VT_EMPTY and the count 0 when the error came back.
        EXPECT_EQ(target.vt, VT_DISPATCH);
        EXPECT_EQ(object.references, 1u);
    }

    // Now the source is good and the target bad. The target's old value cannot be cleared, so the
    // copy must fail with the same error as a clear and leave the tag alone.
    source.vt = VT_I4;
    for (int vt : {0x0FFF, 15, 24}) {
        SCOPED_TRACE(vt);
        VARIANT badTarget;
        VariantInit(&badTarget);
        badTarget.vt = static_cast<VARTYPE>(vt);
        EXPECT_EQ(VariantCopy(&badTarget, &source), DISP_E_BADVARTYPE);
        EXPECT_EQ(badTarget.vt, vt);
    }
    EXPECT_EQ(VariantClear(&target), S_OK);
}

}  // namespace
