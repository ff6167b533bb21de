/*
 * Converts between automation values and the tool's own strings. takeAnswer picks the kind from
 * the variant's type tag, copies the contents out and then clears the variant, so the Answer stays
 * usable after the value is gone. textsOf reads a one-dimensional array the same way, element by
 * element, and yields an empty list when there is no array or its bounds can't be read.
 */
#include "catalogue_values.h"

#include "com/bstr_text.h"
#include "platform/ole_auto.h"

namespace zentrel_tool {
namespace {

std::vector<std::string> textsOf(SAFEARRAY* array) {
    std::vector<std::string> texts;
    LONG lower = 0, upper = -1;
    if (array == nullptr || FAILED(SafeArrayGetLBound(array, 1, &lower)) ||
        FAILED(SafeArrayGetUBound(array, 1, &upper))) {
        return texts;
    }
    for (LONG i = lower; i <= upper; ++i) {
        VARIANT element;
        VariantInit(&element);
        // SafeArrayGetElement hands out a copy, so each element is cleared after use or its string
        // would leak. An element that isn't a string keeps its place as an empty text.
        SafeArrayGetElement(array, &i, &element);
        texts.push_back(element.vt == VT_BSTR ? ansiFromBstr(element.bstrVal) : std::string());
        VariantClear(&element);
    }
    return texts;
}

}  // namespace

Answer takeAnswer(VARIANT& value) {
    Answer answer;
    if (value.vt == VT_EMPTY) {
        answer.kind = Answer::Empty;
    } else if (value.vt == VT_BOOL) {
        answer.kind = Answer::Boolean;
        answer.flag = value.boolVal != 0;
    } else if (value.vt == VT_BSTR) {
        answer.kind = Answer::Text;
        answer.text = ansiFromBstr(value.bstrVal);
    } else if (value.vt == (VT_ARRAY | VT_VARIANT)) {
        answer.kind = Answer::List;
        answer.list = textsOf(value.parray);
    } else {
        answer.kind = Answer::Other;
    }
    VariantClear(&value);
    return answer;
}

VARIANT textVariant(const std::string& text) {
    VARIANT value;
    VariantInit(&value);
    value.vt = VT_BSTR;
    value.bstrVal = bstrFromAnsi(text.c_str(), text.size());
    return value;
}

}  // namespace zentrel_tool
