// The catalogue and administration exports over a stand-in server loaded from the input. The
// input is the server's JSON document; after a zero byte, the texts the exports are given
// (definition, record, field, tag, new name, script), each ended by a zero byte, then a mask
// of those passed as some other VARIANT, and a selector.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "tessora_api_testing.h"
#include "value_source.h"
#include "zentrel/zentrel.h"

namespace {

using fuzzing::check;
using hostkit::Variant;

// The server is loaded under this name and the exports are asked for it, so the two uses must stay
// the same for a call to reach the loaded document.
constexpr const char* kNode = "FUZZ";

// An export's answer is a list of texts, a text, a boolean or nothing; it is cleared here.
void checkAnswer(VARIANT answer, const char* exportName) {
    const VARTYPE vt = answer.vt;
    // The type is tested before anything is read through the union, and VT_EMPTY stands for an
    // export that gave nothing. An array must be one of VARIANTs: VT_ARRAY | VT_BSTR fails here.
    check(vt == VT_EMPTY || vt == VT_BSTR || vt == VT_BOOL || vt == (VT_ARRAY | VT_VARIANT),
          std::string(exportName) + " answers a VARIANT of type " + std::to_string(vt));
    if (vt == (VT_ARRAY | VT_VARIANT)) {
        // These starting bounds describe an empty list, so if the bound calls fail and write
        // nothing the loop runs no times.
        LONG lower = 0, upper = -1;
        SafeArrayGetLBound(answer.parray, 1, &lower);
        SafeArrayGetUBound(answer.parray, 1, &upper);
        for (LONG i = lower; i <= upper; ++i) {
            VARIANT element;
            VariantInit(&element);
            // SafeArrayGetElement hands out a copy, which has to be cleared apart from the array.
            SafeArrayGetElement(answer.parray, &i, &element);
            check(element.vt == VT_BSTR, std::string(exportName) + " lists something not a text");
            VariantClear(&element);
        }
    }
    // The parameter is a bitwise copy of the caller's VARIANT, so this frees what the caller's one
    // still points to. A caller must not clear or read its own afterwards, only set it up anew
    // with VariantInit.
    VariantClear(&answer);
}

// Both vectors have six entries and share their indexes, so text(1) and value(1) are both the
// record unless the mask put another VARIANT in its place. The pointers that value and text give
// last only while the vectors are left as they are.
struct Arguments {
    std::vector<std::string> texts;  // definition, record, field, tag, name, script
    std::vector<Variant> values;     // the same as VARIANTs
    int32_t selector = 0;

    VARIANT* value(size_t i) { return const_cast<VARIANT*>(&values[i].get()); }
    const char* text(size_t i) const { return texts[i].c_str(); }
};

// The order of the reads is the format of the input: six texts, the mask, one VARIANT for each set
// bit, the selector. Changing it gives every kept input another meaning.
Arguments readArguments(fuzzing::Bytes& bytes, fuzzing::MadeObjects& objects) {
    Arguments given;
    // A text stopped by the limit leaves its ending zero unread. After exactly 700 bytes and a
    // zero, the next text is therefore empty, and a longer run goes on into the next text.
    for (int i = 0; i < 6; ++i) given.texts.push_back(bytes.text(700));
    const uint8_t mask = bytes.byte();
    for (size_t i = 0; i < given.texts.size(); ++i) {
        // Bit i stands for text i, so a mask of 5 replaces the definition and the field, and bits
        // 6 and 7 have no effect. The text itself stays in texts, so exports taking a char pointer
        // still get it.
        given.values.push_back((mask >> i) & 1 ? fuzzing::readVariant(bytes, objects)
                                               : Variant::text(given.texts[i].c_str()));
    }
    given.selector = bytes.byte();
    return given;
}

// Only the VARIANT forms of the arguments are used here, so the mask decides whether these exports
// meet a type other than text.
void lists(Arguments& a, VARIANT* node) {
    checkAnswer(TessoraTagList(node, nullptr, a.value(0)), "TessoraTagList");
    checkAnswer(TessoraRepositoryList(node, nullptr, a.value(1)), "TessoraRepositoryList");
    checkAnswer(TessoraFieldList(node, nullptr, a.value(1)), "TessoraFieldList");
    // The selector comes from one byte and is never negative, so the remainder is 0, 1 or 2; a
    // selector of 200 gives 2.
    checkAnswer(TessoraFieldList2(node, nullptr, a.value(1), a.selector % 3), "TessoraFieldList2");
    // An out value an export leaves alone must still be one to clear.
    VARIANT units, areas, hasMaximum, hasMinimum, branches;
    for (VARIANT* out : {&units, &areas, &hasMaximum, &hasMinimum, &branches}) VariantInit(out);
    checkAnswer(TessoraFormatList(node, nullptr, a.value(0), &units, &areas, &hasMaximum, &hasMinimum),
                "TessoraFormatList");
    // Each out value goes through checkAnswer once, which both tests its type and frees it.
    checkAnswer(units, "TessoraFormatList's units");
    checkAnswer(areas, "TessoraFormatList's plant areas");
    checkAnswer(hasMaximum, "TessoraFormatList's graph maximum");
    checkAnswer(hasMinimum, "TessoraFormatList's graph minimum");
    checkAnswer(TessoraTagDefinitions(node, nullptr, &branches), "TessoraTagDefinitions");
    checkAnswer(branches, "TessoraTagDefinitions' branches");
}

// These calls take plain texts, so the mask has no effect on them. Their results are not compared
// with anything: what can be found here is a crash or a memory error.
void unitsAndHistory(const Arguments& a) {
    char field[ZENTREL_CATALOGUE_NAME_SIZE], units[65], history[ZENTREL_CATALOGUE_NAME_SIZE];
    TessoraFieldUnitHist(kNode, 0, a.text(3), field, units, history);
    TessoraFieldAndUnits(kNode, 0, a.text(3), field, units);
    // On the heap at its exact size, so that a write past the reference's text is caught.
    const std::string given = a.texts[1] + " " + a.texts[2];
    // The parameter is a writable char pointer, so the text is copied out of the string. A record
    // "T1" and a field "VAL" make "T1 VAL", 7 bytes with the ending zero.
    const auto reference = std::make_unique<char[]>(given.size() + 1);
    std::memcpy(reference.get(), given.c_str(), given.size() + 1);
    // The history buffer is left out here, where the first call gives one, so both ways of calling
    // are tried.
    TessoraFieldUnitHist2(kNode, 0, reference.get(), field, units, nullptr);
    int32_t record = 0, tag = 0, info = 0;
    lookup_record_and_field(a.text(3), &record, &tag, &info);
}

// The same record and field go through four exports, the first taking texts and the others
// VARIANTs. The words are not reset in between, so a later call starts with whatever an earlier
// one wrote.
void validation(Arguments& a, VARIANT* node) {
    int32_t words[8] = {};
    int32_t reserved = 0, access = a.selector;
    // An empty name becomes a null pointer, so the input chooses between giving the optional name
    // and leaving it out.
    const char* fieldName = a.texts[4].empty() ? nullptr : a.text(4);
    checkAnswer(TessoraTagValidate3(kNode, 0, a.text(1), a.text(2), &words[0], &words[1], &words[2],
                                    &words[3], &words[4], &words[5], &words[6], fieldName, &words[7]),
                "TessoraTagValidate3");
    checkAnswer(TessoraTagValidate2(node, &reserved, a.value(1), a.value(2), &words[0], &words[1],
                                    &words[2], &words[3], &words[4], &words[5], &words[6], fieldName,
                                    &words[7]),
                "TessoraTagValidate2");
    checkAnswer(TessoraTagValidate(node, &reserved, a.value(1), a.value(2), &words[0], &words[1],
                                   &words[2], &words[3], &words[4], &words[5], &words[6]),
                "TessoraTagValidate");
    checkAnswer(TessoraTagValidate4(node, &reserved, a.value(1), a.value(2), &words[0], &words[1],
                                    &words[2], &words[3], &words[4], &words[5], &words[6], fieldName,
                                    &words[7], &access),
                "TessoraTagValidate4");
}

// The calls create, update, read and delete under the same name, value(4), in that order, so a
// later call can meet a tag an earlier one made. Deleting sooner would leave the update and the
// read without it.
void administration(Arguments& a, VARIANT* node) {
    double minimum = 0, maximum = 100;
    Variant description = Variant::text("fuzz"), format = Variant::text(""), empty;
    // The address of an empty VARIANT, not a null pointer, stands for each argument left out.
    VARIANT* none = const_cast<VARIANT*>(&empty.get());
    VARIANT* text = const_cast<VARIANT*>(&description.get());
    checkAnswer(TessoraCreateTag(node, nullptr, a.value(0), a.value(4), text, a.value(1), none,
                                 a.value(2), none, &minimum, &maximum),
                "TessoraCreateTag");
    checkAnswer(CreateCalcTag(node, nullptr, a.value(0), a.value(4), text,
                              const_cast<VARIANT*>(&format.get()), a.value(5), a.value(2), none,
                              &minimum, &maximum, none),
                "CreateCalcTag");
    checkAnswer(UpdateCalcTag(node, nullptr, a.value(4), text, none, a.value(5), a.value(2), none,
                              &minimum, &maximum, none),
                "UpdateCalcTag");
    VARIANT outs[8];
    for (VARIANT& out : outs) VariantInit(&out);
    checkAnswer(ReadCalcTagFields(node, nullptr, a.value(4), &outs[0], &outs[1], &outs[2], &outs[3],
                                  &outs[4], &outs[5], &outs[6], &outs[7]),
                "ReadCalcTagFields");
    for (VARIANT& out : outs) checkAnswer(out, "ReadCalcTagFields' field");
    checkAnswer(TessoraDeleteTag(node, nullptr, a.value(4)), "TessoraDeleteTag");
    // The second deletion names the record of the input, which can be one the loaded document
    // already held.
    checkAnswer(TessoraDeleteTag(node, nullptr, a.value(1)), "TessoraDeleteTag");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fuzzing::Split input = fuzzing::splitAtZero(data, size);
    TessoraStandInReset();
    char error[256];
    if (TessoraStandInLoadServer(kNode, input.text.c_str(), error, sizeof error) != 0) return 0;

    // An input with no zero byte has an empty tail: the six texts are then empty, and the mask and
    // the selector are 0.
    fuzzing::Bytes bytes(input.tail, input.tailSize);
    fuzzing::MadeObjects objects;
    {
        // The inner block destroys the arguments before the census is taken. A VARIANT still
        // holding an object would otherwise count as a reference kept by an export.
        Arguments arguments = readArguments(bytes, objects);
        Variant node = Variant::text(kNode);
        VARIANT* nodeValue = const_cast<VARIANT*>(&node.get());
        lists(arguments, nodeValue);
        unitsAndHistory(arguments);
        validation(arguments, nodeValue);
        administration(arguments, nodeValue);
    }
    // This gives up the references the target itself holds, so it must come before the count.
    objects.releaseAll();
    check(objects.census.alive() == 0, "an export kept a reference on an object it was given");
    char misuse[1024] = {};
    check(TessoraStandInMisuse(misuse, sizeof misuse) == 0,
          std::string("the exports called the client library against its rules: ") + misuse);
    return 0;
}
