// The value conversions: the platform's date texts and code-page conversions, and the
// library's VARIANT conversions and its conversions of values to and from text. The input is
// a text; after a zero byte, a VARIANT and a date.
#include <string>

#include "com/bstr_text.h"
#include "fuzz_support.h"
#include "platform/code_page.h"
#include "platform/ole_auto.h"
#include "value/calc_value.h"
#include "value/variant_conversion.h"
#include "value_source.h"

namespace {

using fuzzing::check;

// A date's text must read back as a date.
void dateText(DATE date) {
    BstrHolder text;
    // A date the platform cannot write as text ends the test here, with nothing to check.
    if (VarBstrFromDate(date, LOCALE_USER_DEFAULT, 0, text.out()) != S_OK) return;
    check(text.get() != nullptr, "VarBstrFromDate succeeded with no text");
    DATE back = 0;
    // Only the parse is checked: the text holds whole seconds, so back may differ from date.
    check(VarDateFromStr(text.get(), LOCALE_USER_DEFAULT, 0, &back) == S_OK,
          "VarDateFromStr refuses the text of VarBstrFromDate: " + ansiFromBstr(text.get()));
}

void codePages(const std::string& text) {
    const int size = static_cast<int>(text.size());
    // The call with a null buffer asks for the length, and the second one must fill exactly that
    // many. Sizes are explicit, so no terminating zero is counted; an empty text gives 0 and stops
    // below.
    const int wide = MultiByteToWideChar(CP_THREAD_ACP, 0, text.data(), size, nullptr, 0);
    if (wide <= 0) return;
    std::basic_string<OLECHAR> converted(static_cast<size_t>(wide), OLECHAR{0});
    check(MultiByteToWideChar(CP_THREAD_ACP, 0, text.data(), size, converted.data(), wide) == wide,
          "MultiByteToWideChar gives another length than it asked for");
    const int narrow = WideCharToMultiByte(CP_THREAD_ACP, 0, converted.data(), wide, nullptr, 0,
                                           nullptr, nullptr);
    std::string back(static_cast<size_t>(narrow), '\0');
    check(WideCharToMultiByte(CP_THREAD_ACP, 0, converted.data(), wide, back.data(), narrow,
                              nullptr, nullptr) == narrow,
          "WideCharToMultiByte gives another length than it asked for");
}

// Every conversion of text the interpreter makes, each on its own copy.
void textConversions(const CalcValue& given) {
    CalcValue other;
    using Conversion = void (*)(CalcValue&, const CalcValue&);
    // Lambdas without captures become plain function pointers, which lets textToInteger, the one
    // that takes a second value, share the table.
    const Conversion conversions[] = {
        [](CalcValue& v, const CalcValue&) { textToReal(v); },
        [](CalcValue& v, const CalcValue&) { textToTimestamp(v); },
        [](CalcValue& v, const CalcValue& o) { textToInteger(v, o); },
        [](CalcValue& v, const CalcValue&) { toInteger(v); },
    };
    // Each turn starts from a fresh copy brought to text, since given may be a number, and ends by
    // writing the result as text again. No result is checked; the calls themselves are the test.
    for (Conversion convert : conversions) {
        CalcValue value;
        copyValue(value, given);
        toText(value);
        convert(value, other);
        toText(value);
    }
}

void variantConversions(const VARIANT& variant) {
    CalcValue value;
    if (variantToValue(variant, value) != kConversionDone) return;
    VARIANT back;
    VariantInit(&back);
    check(valueToVariant(value, back) == kConversionDone, "a value from a VARIANT does not go back");
    // Drops what back holds; a reference left on an object here would still be counted by the
    // final census.
    VariantClear(&back);
    textConversions(value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fuzzing::Split input = fuzzing::splitAtZero(data, size);
    fuzzing::Bytes bytes(input.tail, input.tailSize);
    codePages(input.text);

    BstrHolder wide(bstrFromAnsi(input.text.data(), input.text.size()));
    DATE date = 0;
    if (wide.get() != nullptr && VarDateFromStr(wide.get(), LOCALE_USER_DEFAULT, 0, &date) == S_OK) {
        dateText(date);
    }
    // The date takes the first bytes after the zero, and the VARIANT reads what follows.
    dateText(bytes.f64());

    CalcValue text;
    text.type = Character;
    text.textValue = input.text;
    textConversions(text);

    fuzzing::MadeObjects objects;
    {
        // The inner block destroys variant, and the reference it may hold, before the objects are
        // counted.
        const hostkit::Variant variant = fuzzing::readVariant(bytes, objects);
        variantConversions(variant.get());
    }
    objects.releaseAll();
    check(objects.census.alive() == 0, "a conversion kept a reference on an object");
    return 0;
}
