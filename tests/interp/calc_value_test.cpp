// The value record: a new value, copying with its reference counting, and the two
// VARIANT conversions through which values cross to and from the host.
#include <gtest/gtest.h>

#include <string>

#include "support/ansi_text.h"
#include "value/variant_conversion.h"
#include "hostkit/host_base.h"
#include "value/calc_value.h"
#include "platform/ole_auto.h"

namespace {

// Checks the value record from the inside: its starting state, what a copy carries over, and the
// conversions in both directions. Objects with a visible reference count show who owns what, since
// a value, its copy and a VARIANT handed out each hold one reference. The conversion into a value
// is run over a table of numeric types, plain and by reference, and refusals are checked to leave
// an existing value as it was. A numeric payload sits in one of two fields chosen by the type, so
// the type is to be read first.
class CountedObject : public hostkit::ComObject<IDispatch> {};

TEST(CalcValue, StartsNullWithZeroQualityAndNoAttributes) {
    CalcValue value;
    EXPECT_EQ(value.type, NullValue);
    EXPECT_EQ(statusOf(value), 0);
    EXPECT_EQ(value.level, 0);
    EXPECT_EQ(value.recordId, 0);
    EXPECT_EQ(value.fieldTag, 0);
    EXPECT_EQ(value.recordAux, 0);
    EXPECT_EQ(value.intValue, 0);
    EXPECT_EQ(value.realValue, 0.0);
    EXPECT_EQ(value.timestamp, 0.0);
    EXPECT_EQ(value.object, nullptr);
    EXPECT_TRUE(value.textValue.empty());
    for (const std::string* text : {&value.attrText1, &value.attrText2, &value.attrText3, &value.attrText4}) {
        EXPECT_TRUE(text->empty());
    }
    EXPECT_EQ(value.attrLong1, 0);
    EXPECT_EQ(value.attrLong2, 0);
    // Object has no name of its own here and reads the same as a number that is no type at all,
    // such as 99.
    EXPECT_STREQ(typeName(Object), "UNKNOWN");
    EXPECT_STREQ(typeName(NullValue), "NULL");
    EXPECT_STREQ(typeName(Real4), "REAL*4");
    EXPECT_STREQ(typeName(99), "UNKNOWN");
}

TEST(CalcValue, CopyTakesEveryFieldButThePayloadsOfOtherTypes) {
    CalcValue source;
    source.type = Integer;
    source.intValue = 42;
    setStatus(source, -4);
    source.level = 1;
    source.recordId = 7;
    source.fieldTag = 0x30001;
    source.recordAux = 99;
    source.timestamp = 45000.5;
    source.attrText3 = "area";
    // Called after the attribute texts are written directly and before the value is copied; the
    // other tests that fill these fields keep the same order.
    noteHostTexts(source);
    source.attrLong1 = 11;
    source.attrLong2 = 22;
    CalcValue target;
    target.attrText1 = "old unit";  // the source has none: the copy has none either
    target.attrText3 = "old area";
    noteHostTexts(target);
    // Set in the target only, to show that a copy brings the payload of the source's type and does
    // not reset the others.
    target.textValue = "kept";
    copyValue(target, source);
    EXPECT_EQ(target.type, Integer);
    EXPECT_EQ(target.intValue, 42);
    EXPECT_EQ(statusOf(target), -4);
    EXPECT_EQ(target.level, 1);
    EXPECT_EQ(target.recordId, 7);
    EXPECT_EQ(target.fieldTag, 0x30001);
    EXPECT_EQ(target.recordAux, 99);
    EXPECT_EQ(target.timestamp, 45000.5);
    EXPECT_EQ(target.attrText1, "");
    EXPECT_EQ(target.attrText3, "area");
    EXPECT_EQ(target.attrLong1, 11);
    EXPECT_EQ(target.attrLong2, 22);
    EXPECT_EQ(target.textValue, "kept") << "an Integer source leaves the text alone";

    // A fresh value is null, with no texts and zero fields, so copying it must wipe what the first
    // copy brought.
    CalcValue cleared;
    copyValue(target, cleared);
    EXPECT_EQ(target.attrText3, "") << "copying a value without texts clears the target's";
    EXPECT_EQ(target.recordId, 0);
    EXPECT_EQ(target.type, NullValue);
}

TEST(CalcValue, CopyTakesPayloadByTypeAndCountsObjectReferences) {
    // Starts with the test's own reference. The source's takes the count to 2 and the copy's to 3;
    // the block ends both values, which brings it back to 1.
    auto* object = new CountedObject;
    {
        CalcValue source;
        source.type = Object;
        setObject(source, object);
        source.level = 1;
        source.attrText2 = "unit";
        noteHostTexts(source);
        CalcValue target;
        target.textValue = "kept";
        copyValue(target, source);
        EXPECT_EQ(object->references(), 3u);
        copyValue(target, source);  // the same object again: still one reference each
        EXPECT_EQ(object->references(), 3u);
        EXPECT_EQ(target.level, 1);
        EXPECT_EQ(target.attrText2, "unit");
        EXPECT_EQ(target.textValue, "kept") << "a non-text source leaves the text alone";
        // Only the type is reset; the level set on the source and copied over survives.
        makeNull(target);
        EXPECT_EQ(target.type, NullValue);
        EXPECT_EQ(target.level, 1) << "quality stays";
    }
    EXPECT_EQ(object->references(), 1u) << "destroying the values released theirs";
    object->Release();
}

// One row of the table: the VARIANT type going in, and the value type and number expected out.
struct InCase {
    VARTYPE vt;
    ValueType type;
    double number;  // payload read back as a double
};

// The numbers are picked to expose a wrong width or sign: -5 read as unsigned 16 bits would be
// 65531, -70000 does not fit in 16 bits, and 200 as a signed byte would be -56. The fractions are
// exact in binary, so they can be compared for equality.
VARIANT variantOf(VARTYPE vt) {
    VARIANT v;
    VariantInit(&v);
    v.vt = vt;
    switch (vt) {
    case VT_I2: v.iVal = -5; break;
    case VT_I4: v.lVal = -70000; break;
    case VT_UI1: v.bVal = 200; break;
    case VT_R4: v.fltVal = 1.5f; break;
    case VT_R8: v.dblVal = 2.25; break;
    case VT_DATE: v.date = 45000.5; break;
    default: break;
    }
    return v;
}

double payload(const CalcValue& value) {
    // Only Integer uses intValue; Real4, Real and TimestampValue share realValue.
    return value.type == Integer ? value.intValue : value.realValue;
}

class VariantIn : public ::testing::TestWithParam<InCase> {};

TEST_P(VariantIn, ConvertsPlainAndByReference) {
    VARIANT plain = variantOf(GetParam().vt);
    CalcValue value;
    // A leftover id, which a successful conversion must clear: the result is a new value, not an
    // update of the old one.
    value.recordId = 77;
    ASSERT_EQ(variantToValue(plain, value), kConversionDone);
    EXPECT_EQ(value.type, GetParam().type);
    EXPECT_EQ(payload(value), GetParam().number);
    EXPECT_EQ(value.recordId, 0);

    VARIANT byReference;
    byReference.vt = static_cast<VARTYPE>(GetParam().vt | VT_BYREF);
    // The members of a VARIANT's union share one address, so the address of lVal serves whichever
    // type is being tested.
    byReference.byref = &plain.lVal;
    CalcValue referenced;
    ASSERT_EQ(variantToValue(byReference, referenced), kConversionDone);
    EXPECT_EQ(referenced.type, GetParam().type);
    EXPECT_EQ(payload(referenced), GetParam().number);
}

INSTANTIATE_TEST_SUITE_P(Types, VariantIn,
                         ::testing::Values(InCase{VT_I2, Integer, -5}, InCase{VT_I4, Integer, -70000},
                                           InCase{VT_UI1, Integer, 200}, InCase{VT_R4, Real4, 1.5},
                                           InCase{VT_R8, Real, 2.25},
                                           InCase{VT_DATE, TimestampValue, 45000.5}));

TEST(VariantIn, TextsObjectsAndRefusals) {
    CalcValue value;
    VARIANT text;
    text.vt = VT_BSTR;
    // A null BSTR counts as an empty string, so it converts to empty text and is not refused.
    text.bstrVal = nullptr;
    ASSERT_EQ(variantToValue(text, value), kConversionDone);
    EXPECT_EQ(value.type, Character);
    EXPECT_EQ(value.textValue, "");

    // Gives the value something to lose: each refusal below must leave both the type and the 9 in
    // place.
    value.type = Integer;
    value.intValue = 9;
    for (VARTYPE refused : {VARTYPE{VT_NULL}, VARTYPE{VT_BOOL}, VARTYPE{VT_CY}, VARTYPE{VT_ERROR},
                            VARTYPE{VT_ARRAY | VT_VARIANT}, VARTYPE{VT_BYREF | VT_BSTR}}) {
        VARIANT other;
        other.vt = refused;
        // Clears the payload, so that the pointer kinds in the list hold null and not stray bytes.
        other.llVal = 0;
        EXPECT_EQ(variantToValue(other, value), kConversionRefused) << refused;
        EXPECT_EQ(value.type, Integer);
        EXPECT_EQ(value.intValue, 9);
    }

    auto* object = new CountedObject;
    VARIANT dispatch;
    dispatch.vt = VT_DISPATCH;
    dispatch.pdispVal = object;
    ASSERT_EQ(variantToValue(dispatch, value), kConversionDone);
    EXPECT_EQ(value.type, Object);
    EXPECT_EQ(object->references(), 2u);
    // The value holds the second reference. After the type is reset and the object is set to null,
    // only the test's own may remain.
    makeNull(value);
    setObject(value, nullptr);
    EXPECT_EQ(object->references(), 1u);
    object->Release();
}

TEST(VariantOut, EachTypeHasItsVariant) {
    CalcValue value;
    // Reused for each conversion below. The string and the object put into it own something, so
    // those two are cleared before the next use.
    VARIANT out;
    VariantInit(&out);
    value.type = Integer;
    value.intValue = -3;
    ASSERT_EQ(valueToVariant(value, out), kConversionDone);
    EXPECT_EQ(out.vt, VT_I4);
    EXPECT_EQ(out.lVal, -3);

    value.type = Real4;
    value.realValue = 0.1;
    ASSERT_EQ(valueToVariant(value, out), kConversionDone);
    EXPECT_EQ(out.vt, VT_R4);
    // 0.1 has no exact binary form, so equality with 0.1f shows that the stored double was
    // narrowed to float; the Real case further down must keep the full double.
    EXPECT_EQ(out.fltVal, 0.1f);

    value.type = TimestampValue;
    value.realValue = 45000.25;
    ASSERT_EQ(valueToVariant(value, out), kConversionDone);
    EXPECT_EQ(out.vt, VT_DATE);
    EXPECT_EQ(out.date, 45000.25);

    value.type = Character;
    // The bytes for e acute are in the ANSI code page and must come out as the wide character, so
    // a plain widening of signed bytes would fail.
    value.textValue = ANSI_E_ACUTE "t" ANSI_E_ACUTE;
    ASSERT_EQ(valueToVariant(value, out), kConversionDone);
    ASSERT_EQ(out.vt, VT_BSTR);
    EXPECT_EQ(std::basic_string<OLECHAR>(out.bstrVal), OLESTR("\u00e9t\u00e9"));
    VariantClear(&out);

    value.type = Real;
    value.realValue = 0.1;
    ASSERT_EQ(valueToVariant(value, out), kConversionDone);
    EXPECT_EQ(out.vt, VT_R8);
    EXPECT_EQ(out.dblVal, 0.1);

    auto* object = new CountedObject;
    value.type = Object;
    setObject(value, object);
    ASSERT_EQ(valueToVariant(value, out), kConversionDone);
    ASSERT_EQ(out.vt, VT_DISPATCH);
    EXPECT_EQ(out.pdispVal, object);
    // One reference each for the test, the value and the VARIANT. Clearing the VARIANT and setting
    // the value's object to null brings the count back to 1.
    EXPECT_EQ(object->references(), 3u) << "the VARIANT holds a reference of its own";
    VariantClear(&out);
    setObject(value, nullptr);
    EXPECT_EQ(object->references(), 1u);
    object->Release();
    // The type is still Object although the pointer is now null, so the answer is a null
    // VT_DISPATCH and not VT_EMPTY, which stands for a null value.
    ASSERT_EQ(valueToVariant(value, out), kConversionDone);
    EXPECT_EQ(out.vt, VT_DISPATCH);
    EXPECT_EQ(out.pdispVal, nullptr) << "a null object stays null";

    value.type = NullValue;
    ASSERT_EQ(valueToVariant(value, out), kConversionDone);
    EXPECT_EQ(out.vt, VT_EMPTY);

    // A type number without a matching VARIANT has to be refused, not mapped to some default.
    value.type = static_cast<ValueType>(7);
    EXPECT_EQ(valueToVariant(value, out), kConversionRefused);
    value.type = NullValue;
}

}  // namespace
