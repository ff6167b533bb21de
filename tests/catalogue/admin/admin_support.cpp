#include "admin_support.h"

#include <cstring>

#include "catalogue/string_values.h"
#include "platform/stand_in_settings.h"

namespace admin {

// Each field number is the upper half of its constant in namespace tag: UNITS is 0x3013 here and
// kUnits is 0x30130000 there, so change both together. The raw string keeps the \n in CALC1's
// LINES as two characters, which JSON then reads as a line break; in an ordinary literal a real
// line break would land inside a JSON string, which JSON forbids.
const char* const kPlant = R"({
  "fields": [
    {"name": "DESCRIPTION", "id": 100, "number": "0x1005", "kind": "text", "width": 20},
    {"name": "CV", "id": 101, "number": "0x2401", "kind": "double"},
    {"name": "VALUE_FORMAT", "id": 102, "number": "0x2417", "kind": "record", "refers": "FormatDef"},
    {"name": "UNITS", "id": 103, "number": "0x3013", "kind": "text", "width": 8},
    {"name": "PLANT_AREA", "id": 104, "number": "0x3014", "kind": "int16"},
    {"name": "GRAPH_MAX", "id": 105, "number": "0x2436", "kind": "double"},
    {"name": "GRAPH_MIN", "id": 106, "number": "0x2437", "kind": "double"},
    {"name": "LIMIT", "id": 107, "number": "0x2450", "kind": "int32"},
    {"name": "STEPPED", "id": 108, "number": "0x744E", "kind": "text", "width": 8},
    {"name": "HIST_MODE", "id": 109, "number": "0x2440", "kind": "int16"},
    {"name": "HIST_ENABLE", "id": 110, "number": "0x2441", "kind": "int16"},
    {"name": "HIST_REPOSITORY", "id": 111, "number": "0x2442", "kind": "record", "refers": "HistDef"},
    {"name": "LINE_COUNT", "id": 112, "number": "0x0034", "kind": "int16"},
    {"name": "LINES", "id": 113, "number": "0x0035", "kind": "text", "width": 80, "occurrences": 500},
    {"name": "MAP_DEFINITION", "id": 120, "number": "0x5920", "kind": "record", "refers": "DefinitionDef"},
    {"name": "MAP_DEFAULT", "id": 121, "number": "0x5921", "kind": "int16"},
    {"name": "MAP_DESCRIPTION", "id": 122, "number": "0x5902", "kind": "record", "refers": "FieldDef"},
    {"name": "MAP_UNITS", "id": 123, "number": "0x5903", "kind": "record", "refers": "FieldDef"},
    {"name": "MAP_GRAPH_MAX", "id": 124, "number": "0x5904", "kind": "record", "refers": "FieldDef"},
    {"name": "MAP_GRAPH_MIN", "id": 125, "number": "0x5905", "kind": "record", "refers": "FieldDef"},
    {"name": "MAP_VALUE", "id": 126, "number": "0x5906", "kind": "record", "refers": "FieldDef"},
    {"name": "MAP_REPOSITORY", "id": 127, "number": "0x590B", "kind": "record", "refers": "FieldDef"},
    {"name": "MAP_PLANT_AREA", "id": 128, "number": "0x5926", "kind": "record", "refers": "FieldDef"}
  ],
  "selects": [{"name": "Areas", "id": 150, "width": 8, "texts": ["North", "South"]}],
  "definitions": [
    {"name": "PumpDef", "id": 200, "fields": ["NAME", "DESCRIPTION",
      {"field": "CV", "format_field": "VALUE_FORMAT"}, "VALUE_FORMAT", "UNITS",
      {"field": "PLANT_AREA", "select": "Areas"}, "GRAPH_MAX", "LIMIT",
      {"field": "HIST_MODE", "link": "HIST_ENABLE"},
      {"field": "HIST_ENABLE", "record_link": "HIST_REPOSITORY"}, "HIST_REPOSITORY"]},
    {"name": "BareDef", "id": 201, "fields": ["NAME", "DESCRIPTION"]},
    {"name": "QX_CalcDef", "id": 202, "fields": ["NAME", "DESCRIPTION",
      {"field": "CV", "format_field": "VALUE_FORMAT"}, "VALUE_FORMAT", "UNITS",
      {"field": "PLANT_AREA", "select": "Areas"}, "GRAPH_MAX", "GRAPH_MIN", "STEPPED",
      "LINE_COUNT", "LINES"]},
    {"name": "BareCalcDef", "id": 203, "fields": ["NAME", "DESCRIPTION", "CV", "VALUE_FORMAT",
      "UNITS", "PLANT_AREA", "GRAPH_MAX", "GRAPH_MIN", "STEPPED", "LINE_COUNT", "LINES"]},
    {"name": "AtMapDef", "id": 204, "fields": ["NAME", "MAP_DEFINITION", "MAP_DEFAULT",
      "MAP_DESCRIPTION", "MAP_UNITS", "MAP_GRAPH_MAX", "MAP_GRAPH_MIN", "MAP_VALUE",
      "MAP_REPOSITORY", "MAP_PLANT_AREA"]},
    {"name": "FormatDef", "id": 205, "fields": ["NAME"]},
    {"name": "HistDef", "id": 206, "fields": ["NAME"]}
  ],
  "records": [
    {"name": "F1", "id": 300, "definition": "FormatDef"},
    {"name": "F2", "id": 301, "definition": "FormatDef"},
    {"name": "Disk1", "id": 310, "definition": "HistDef"},
    {"name": "PumpMap", "id": 400, "definition": "AtMapDef", "fields": {
      "MAP_DEFINITION": "PumpDef", "MAP_DEFAULT": 1, "MAP_DESCRIPTION": "DESCRIPTION",
      "MAP_UNITS": "UNITS", "MAP_GRAPH_MAX": "GRAPH_MAX", "MAP_GRAPH_MIN": "LIMIT",
      "MAP_VALUE": "CV", "MAP_REPOSITORY": "HIST_MODE", "MAP_PLANT_AREA": "PLANT_AREA"}},
    {"name": "CalcMap", "id": 401, "definition": "AtMapDef", "fields": {
      "MAP_DEFINITION": "QX_CalcDef", "MAP_DEFAULT": 1, "MAP_DESCRIPTION": "DESCRIPTION",
      "MAP_UNITS": "UNITS", "MAP_GRAPH_MAX": "GRAPH_MAX", "MAP_GRAPH_MIN": "GRAPH_MIN",
      "MAP_VALUE": "CV", "MAP_PLANT_AREA": "PLANT_AREA"}},
    {"name": "P1", "id": 1000, "definition": "PumpDef", "fields": {"DESCRIPTION": "Old pump"}},
    {"name": "CALC1", "id": 1100, "definition": "QX_CalcDef", "fields": {
      "DESCRIPTION": "Mean flow.", "VALUE_FORMAT": "F2", "UNITS": "m3/h", "PLANT_AREA": "South",
      "GRAPH_MAX": 40.25, "GRAPH_MIN": -1.5, "STEPPED": "NO", "LINE_COUNT": 1,
      "LINES": ["A = 1\nB = 2   "]}}
  ]
})";

// The bound is repeated in the header's extern declaration, so a new entry means changing both.
// The two length entries share a kind and differ only in their value.
const Injection kInjections[4] = {
    {TESSORA_FAULT_STATUS, -2, "status -2"},
    {TESSORA_FAULT_NO_VALUE, 0, "no value"},
    {TESSORA_FAULT_LENGTH, 1, "length 1"},
    {TESSORA_FAULT_LENGTH, 500, "length 500"},
};

// VariantInit runs first because the destructor clears the value whichever branch is taken. A type
// other than VT_BSTR gives the integer 7: the text is ignored, and so is which other type was
// asked for.
Value::Value(const Arg& arg) {
    VariantInit(&value_);
    if (arg.type != VT_BSTR) {
        value_.vt = VT_I4;
        value_.lVal = 7;
        return;
    }
    const int size = static_cast<int>(arg.text.size());
    // Sized by bytes, while the conversion reports the units it wrote. In a UTF-8 code page a
    // two-byte letter becomes one unit, so the string is made from length and not from size.
    std::basic_string<OLECHAR> wide(arg.text.size(), OLESTR('\0'));
    // MultiByteToWideChar rejects a zero input length, so an empty text skips it and still becomes
    // a string value of length 0, not an empty VARIANT.
    const int length = size == 0 ? 0
                                 : MultiByteToWideChar(CP_THREAD_ACP, 0, arg.text.data(), size,
                                                       wide.data(), size);
    value_.vt = VT_BSTR;
    value_.bstrVal = SysAllocStringLen(wide.data(), static_cast<UINT>(length));
}

// GoogleTest finds this by its name and namespace when a comparison fails. The type is printed as
// a number because answers with equal text can still differ by type: a string value shows as (type
// 8) and then its quoted text.
void PrintTo(const Answer& answer, std::ostream* out) {
    if (answer.type == VT_EMPTY) *out << "(empty)";
    else *out << "(type " << answer.type << ") \"" << answer.text << '"';
}

std::string textOf(const VARIANT& value) {
    if (value.vt != VT_BSTR) return "<type " + std::to_string(value.vt) + ">";
    return catalogue_testing::textOf(value);
}

// The parameter is a shallow copy that shares its string with the caller's VARIANT. The text is
// therefore copied out before VariantClear frees it, and the caller must neither read nor clear
// its own copy afterwards. A result that is no string keeps its type and gets an empty text.
Answer take(VARIANT result) {
    Answer answer{result.vt, result.vt == VT_BSTR ? textOf(result) : std::string()};
    VariantClear(&result);
    return answer;
}

std::string messageOf(int16_t code) {
    const ERRSTAT status{code, 0, {0, 0}};
    char text[78] = {};
    int16_t length = 0;
    ERRMESS(&status, text, &length);
    // The string is built from the reported length, so it does not depend on a terminator in the
    // buffer.
    return std::string(text, static_cast<size_t>(length));
}

// A failed assertion inside load returns only from load, but GoogleTest counts it as fatal in
// SetUp and skips the test body.
void AdminTest::SetUp() {
    TessoraStandInReset();
    load();
}

void AdminTest::TearDown() {
    EXPECT_EQ(misuseMessages(), "");
    StandInSetUserDecimalSeparator(nullptr);
    TessoraStandInReset();
}

// Returns void because ASSERT_EQ needs that. It does no reset itself, so a caller wanting a fresh
// plant resets first.
void load(const std::string& json) {
    char error[512];
    ASSERT_EQ(TessoraStandInLoadServer(kNode, json.c_str(), error, sizeof error), 0) << error;
}

int32_t recordOf(const char* name) { return TessoraStandInFindRecord(kNode, name); }

// When given, usable is written whether or not the record is found; flag starts at 0, so a call
// that leaves it alone gives false.
bool exists(int32_t record, bool* usable) {
    int32_t flag = 0;
    const bool found = TessoraStandInRecordExists(kNode, record, &flag) == 1;
    if (usable != nullptr) *usable = flag == 1;
    return found;
}

std::string stored(int32_t record, int32_t tag) {
    char text[4096];
    return TessoraStandInFieldText(kNode, record, tag, text, sizeof text) < 0 ? "<none>" : text;
}

std::vector<std::string> loggedOperations() {
    // The first call passes no buffer and only asks for the length; the extra place is for the
    // terminator.
    std::string log(static_cast<size_t>(TessoraStandInCallLog(nullptr, 0)) + 1, '\0');
    TessoraStandInCallLog(log.data(), static_cast<int32_t>(log.size()));
    std::vector<std::string> operations;
    // Keeps each line up to its first blank. With "GET a\nPUT b\n" the first pass ends at 5 and
    // gives GET, the second starts at 6 and gives PUT, and start 12 is the terminator, which stops
    // the loop.
    for (size_t start = 0; start < log.size() && log[start] != '\0';) {
        const size_t end = log.find('\n', start);
        const std::string line = log.substr(start, end - start);
        operations.push_back(line.substr(0, line.find(' ')));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return operations;
}

std::string misuseMessages() {
    char text[4096] = {};
    TessoraStandInMisuse(text, sizeof text);
    return text;
}

}  // namespace admin
