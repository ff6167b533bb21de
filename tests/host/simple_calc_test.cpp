// The simple-calculation exports, through the shared library as a host calls them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "c_host.h"
#include "platform/ole_auto.h"
#include "hostkit/formula_host.h"
#include "support/recording_host.h"
#include "zentrel/zentrel.h"

namespace {

using testing_support::RecordingCalculation;

// Drives the exported parse, enumerate, set, get and free calls and checks both their answers and
// what they leave behind: reference counts, cleared buffers, error positions. Most tests share a
// fixture holding one recording host and one handle; a parse fills the handle, enumeration uses up
// its cursor, and the handle must be freed before the host's count is back to one. The entries
// read from a handle are gathered into records so that a whole binding list compares in one
// expectation. The tests outside the fixture bring their own host, or none, to cover null, plain
// C, overlong-message and formula-resolving cases.
struct Parameter {
    std::string name, record, field;
    int32_t usage;
    double offset;
    // Compares offset exactly, so an expected value has to be computed as the library computes it:
    // -1.0 / 24, not a rounded decimal.
    bool operator==(const Parameter&) const = default;
};

// gtest prints list elements through this when a comparison fails, so a mismatch shows readable
// entries.
std::ostream& operator<<(std::ostream& out, const Parameter& p) {
    return out << p.name << "|" << p.record << "|" << p.field << "|" << p.usage << "|" << p.offset;
}

// Enumerates to the end, and once more to see the empty answer.
std::vector<Parameter> enumerate(int32_t handle) {
    std::vector<Parameter> parameters;
    for (;;) {
        // Filled with 'x' so that the empty strings expected at the end of the list must have been
        // written by the call.
        std::vector<char> name(ZENTREL_NAME_BUFFER_SIZE, 'x');
        std::vector<char> record(ZENTREL_RECORD_BUFFER_SIZE, 'x');
        std::vector<char> field(ZENTREL_FIELD_BUFFER_SIZE, 'x');
        // -1 is no valid length or usage, so an output left untouched cannot pass for the zeros
        // that mark the end.
        int32_t length = -1, usage = -1;
        double offset = -1;
        next_parameter3(handle, name.data(), record.data(), field.data(), &length, &usage, &offset);
        // The call returns no status; a length of 0 is the only sign that the entries have run
        // out.
        if (length == 0) {
            EXPECT_STREQ(name.data(), "");
            EXPECT_STREQ(record.data(), "");
            EXPECT_STREQ(field.data(), "");
            EXPECT_EQ(usage, 0);
            EXPECT_EQ(offset, 0.0);
            return parameters;
        }
        EXPECT_EQ(length, static_cast<int32_t>(std::strlen(name.data())));
        parameters.push_back({name.data(), record.data(), field.data(), usage, offset});
    }
}

class SimpleCalc : public ::testing::Test {
protected:
    // A new host starts with one reference, the fixture's own. It is held by a raw pointer because
    // the tests look at the count themselves.
    void SetUp() override { host = new RecordingCalculation; }
    void TearDown() override {
        // The handle goes first, since it holds a reference that would make the count below 2. A
        // test that frees the handle for good sets it to 0 to skip this.
        if (handle != 0) free_simple_calc(handle);
        EXPECT_EQ(host->references(), 1u) << "the handle keeps one reference until it is freed";
        host->Release();
    }
    // Overwrites handle without freeing the previous one. A test that parses twice must free the
    // first handle itself, or the leftover reference fails the check in TearDown.
    void parse(const char* script) { parse_simple_calc2(host, script, &handle); }

    RecordingCalculation* host = nullptr;
    int32_t handle = 0;
};

TEST_F(SimpleCalc, ListsTheParametersInOrderOfBinding) {
    parse("X = {REC1}:{FLD} + Y");
    EXPECT_GT(handle, 0);
    EXPECT_EQ(host->message, "");
    EXPECT_EQ(host->position, 0);
    // The right side is bound before the target, so X comes last although it is written first.
    // Usage 1 is an input, 2 an output.
    EXPECT_EQ(enumerate(handle), (std::vector<Parameter>{{"{REC1}:{FLD}", "REC1", "FLD", 1, 0},
                                                         {"Y", "", "", 1, 0},
                                                         {"X", "", "", 2, 0}}));
    EXPECT_TRUE(enumerate(handle).empty()) << "the cursor only moves forward";
    EXPECT_TRUE(host->parameterRequests.empty()) << "simple calculations fetch no parameters";
}

TEST_F(SimpleCalc, ShortFormsReportNameLengthAndUsage) {
    parse("out = in");
    char name[ZENTREL_NAME_BUFFER_SIZE];
    int32_t length = 0, usage = 0;
    next_parameter(handle, name, &length, &usage);
    EXPECT_STREQ(name, "in");
    EXPECT_EQ(length, 2);
    EXPECT_EQ(usage, ZENTREL_USAGE_INPUT);
    // Starts as junk so that the empty strings below prove that the call clears both buffers for a
    // plain name.
    char record[ZENTREL_RECORD_BUFFER_SIZE] = "junk", field[ZENTREL_FIELD_BUFFER_SIZE] = "junk";
    next_parameter2(handle, name, record, field, &length, &usage);
    EXPECT_STREQ(name, "out");
    EXPECT_STREQ(record, "") << "a plain name has no record";
    EXPECT_STREQ(field, "");
    EXPECT_EQ(length, 3);
    EXPECT_EQ(usage, ZENTREL_USAGE_OUTPUT);
    // The script has two entries, so the third call gives the end answer. All the forms advance
    // the same cursor.
    next_parameter(handle, name, &length, &usage);
    EXPECT_STREQ(name, "");
    EXPECT_EQ(length, 0);
    EXPECT_EQ(usage, 0);
}

TEST_F(SimpleCalc, TimeShiftedReferencesReportTheirOffset) {
    parse_simple_calc3(host, "r = TimeShift(T:V, -1:00) + T:V", &handle, 1);
    // The offset is part of the name, so the shifted and the plain T:V are two entries. Minus one
    // hour is -1/24 of a day: the name carries it in six digits, -0.0416667, while the offset
    // output keeps the full double.
    EXPECT_EQ(enumerate(handle), (std::vector<Parameter>{{"{T}:{V},-0.0416667", "T", "V", 1, -1.0 / 24},
                                                         {"{T}:{V}", "T", "V", 1, 0},
                                                         {"r", "", "", 2, 0}}));
}

TEST_F(SimpleCalc, AParseErrorStillGivesAHandleWithTheEntriesBoundBefore) {
    // Text from before the parse, which the new error must replace rather than extend.
    host->message = "left over";
    parse("a = b\nc = (d");
    EXPECT_GT(handle, 0);
    EXPECT_EQ(host->message, "Expecting \")\", found \"end of file\" at line 2");
    // The position counts from 0. The first line and its line feed take 6 characters and "c = (d"
    // another 6, so 12 is the end of the script.
    EXPECT_EQ(host->position, 12);
    // The parse failed before binding ran: no entries.
    EXPECT_TRUE(enumerate(handle).empty());
    // The fixture's handle is about to be overwritten, so it is freed here; it needs no reset to 0
    // because the next parse assigns it.
    free_simple_calc(handle);

    // A binding error keeps what was bound before it, and the values can still be set.
    parse("a = b\nc = obj.(1) + d");
    EXPECT_GT(handle, 0);
    EXPECT_EQ(host->message, "Name expected for object property at line 2");
    // Six characters for the first line and nine for "c = obj.(" put the position at the 1 inside
    // the parentheses.
    EXPECT_EQ(host->position, 15);
    // The error stops binding inside the right side of the second line, before obj, d or the
    // target c has an entry.
    EXPECT_EQ(enumerate(handle), (std::vector<Parameter>{{"b", "", "", 1, 0}, {"a", "", "", 2, 0}}));
    VARIANT value;
    VariantInit(&value);
    value.vt = VT_I4;
    value.lVal = 3;
    EXPECT_EQ(set_param_value(handle, "b", value, -1, 0), 0);
    EXPECT_EQ(set_param_value(handle, "obj", value, -1, 0), 1) << "obj was never bound";
}

TEST_F(SimpleCalc, ValuesAreSetAndReadBackByName) {
    parse("MyTag = other");
    VARIANT value;
    VariantInit(&value);
    // Neither output may keep -9: an entry that was never set has to report zeros, not leave the
    // caller's variables alone.
    int16_t status = -9, level = -9;
    EXPECT_EQ(get_param_value(handle, "other", &value, &status, &level), 0);
    EXPECT_EQ(value.vt, VT_EMPTY);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(level, 0);

    VARIANT real;
    VariantInit(&real);
    real.vt = VT_R8;
    real.dblVal = 3.5;
    // Names match without regard to case: the script binds MyTag, the set uses MYTAG and the read
    // uses mytag.
    EXPECT_EQ(set_param_value(handle, "MYTAG", real, -1, 0), 0);
    EXPECT_EQ(get_param_value(handle, "mytag", &value, &status, &level), 0);
    EXPECT_EQ(value.vt, VT_R8);
    EXPECT_EQ(value.dblVal, 3.5);
    EXPECT_EQ(status, -1);
    EXPECT_EQ(level, 0);

    VARIANT text;
    text.vt = VT_BSTR;
    text.bstrVal = SysAllocString(OLESTR("caf\u00e9"));
    EXPECT_EQ(set_param_value(handle, "other", text, -3, 1), 0);
    // The caller still owns the string it passed in. Freeing it before the read shows that the
    // entry keeps a copy of its own.
    VariantClear(&text);
    EXPECT_EQ(get_param_value(handle, "other", &value, &status, &level), 0);
    ASSERT_EQ(value.vt, VT_BSTR);
    EXPECT_EQ(std::basic_string<OLECHAR>(value.bstrVal), OLESTR("caf\u00e9"));
    // The string handed out belongs to the caller, who has to clear it before the VARIANT is used
    // again.
    VariantClear(&value);

    // A type the conversion refuses stores the quality and keeps the value.
    VARIANT flag;
    flag.vt = VT_BOOL;
    flag.boolVal = VARIANT_TRUE;
    // Three answers are told apart: 0 for a value stored, 1 for an unknown name and 2 for a type
    // that cannot be converted.
    EXPECT_EQ(set_param_value(handle, "MyTag", flag, -6, 2), 2);
    EXPECT_EQ(get_param_value(handle, "MyTag", &value, &status, &level), 0);
    EXPECT_EQ(value.vt, VT_R8);
    EXPECT_EQ(status, -6);
    EXPECT_EQ(level, 2);

    EXPECT_EQ(get_param_value(handle, "nobody", &value, &status, &level), 1);
    EXPECT_EQ(set_param_value(handle, "nobody", real, 0, 0), 1);
}

// A bare object with a reference count, used both as a value and as a host that is no calculation.
class Dispatch : public hostkit::ComObject<IDispatch> {};

TEST_F(SimpleCalc, AnObjectValueIsHeldUntilTheHandleIsFreed) {
    parse("x = obj");
    auto* object = new Dispatch;
    VARIANT in;
    VariantInit(&in);
    in.vt = VT_DISPATCH;
    in.pdispVal = object;
    // The count goes from 1 to 2. The VARIANT in is never cleared, because it only borrows the
    // test's own reference.
    EXPECT_EQ(set_param_value(handle, "obj", in, -1, 0), 0);
    EXPECT_EQ(object->references(), 2u) << "the entry holds a reference of its own";
    VARIANT out;
    VariantInit(&out);
    int16_t status = 0, level = 0;
    EXPECT_EQ(get_param_value(handle, "OBJ", &out, &status, &level), 0);
    ASSERT_EQ(out.vt, VT_DISPATCH);
    EXPECT_EQ(out.pdispVal, object);
    EXPECT_EQ(object->references(), 3u) << "and so does the VARIANT handed out";
    VariantClear(&out);

    // An Integer set over it changes only the Integer payload; the same object set again
    // takes no second reference.
    in.vt = VT_I4;
    in.lVal = 1;
    EXPECT_EQ(set_param_value(handle, "obj", in, -1, 0), 0);
    EXPECT_EQ(object->references(), 2u);
    in.vt = VT_DISPATCH;
    in.pdispVal = object;
    EXPECT_EQ(set_param_value(handle, "obj", in, -1, 0), 0);
    EXPECT_EQ(object->references(), 2u);
    free_simple_calc(handle);
    // Keeps TearDown from freeing the same handle a second time.
    handle = 0;
    EXPECT_EQ(object->references(), 1u) << "freeing the handle released the entry's reference";
    object->Release();
}

TEST_F(SimpleCalc, ARefusedTypeStoresTheQualityAndKeepsTheValue) {
    parse("x = y");
    VARIANT number;
    VariantInit(&number);
    number.vt = VT_I4;
    number.lVal = 8;
    // Asserted, since the loop below means nothing unless the entry already holds the 8 that each
    // refusal must keep.
    ASSERT_EQ(set_param_value(handle, "y", number, -1, 0), 0);
    BSTR text = SysAllocString(OLESTR("t"));
    for (VARTYPE refused : {VARTYPE{VT_BYREF | VT_BSTR}, VARTYPE{VT_NULL}, VARTYPE{VT_ERROR}}) {
        VARIANT value;
        VariantInit(&value);
        value.vt = refused;
        // The pointer leads to a live string, so the by-reference case is refused for its type and
        // not for a null pointer. Nothing in the loop takes ownership of the string; it is freed
        // once afterwards.
        value.pbstrVal = &text;
        EXPECT_EQ(set_param_value(handle, "y", value, -3, 1), 2) << refused;
        VARIANT out;
        VariantInit(&out);
        int16_t status = 0, level = 0;
        EXPECT_EQ(get_param_value(handle, "y", &out, &status, &level), 0);
        EXPECT_EQ(out.vt, VT_I4) << refused;
        EXPECT_EQ(out.lVal, 8);
        // The entry was stored with -1 and 0, so -3 and 1 can only have come from the refused
        // call.
        EXPECT_EQ(status, -3);
        EXPECT_EQ(level, 1);
    }
    SysFreeString(text);
}

TEST(SimpleCalcCHost, AHostThatIsNoCalculationAnswersEmpty) {
    auto* object = new Dispatch;  // answers IUnknown and IDispatch only
    int32_t handle = 0, position = -1, length = -1;
    char message[ZENTREL_MESSAGE_BUFFER_SIZE] = "junk";
    // The script is broken on purpose. The message and position are read from the calculation, so
    // with a host that is none there is nothing to report, and the outputs are cleared instead of
    // keeping junk and -1.
    parse_simple_calc("x = (", &handle, &position, message, &length, object, 0);
    EXPECT_GT(handle, 0);
    EXPECT_EQ(position, 0);
    EXPECT_STREQ(message, "");
    EXPECT_EQ(length, 0);
    EXPECT_EQ(object->references(), 1u) << "the refused query took no reference";
    free_simple_calc(handle);
    EXPECT_EQ(object->references(), 1u);
    object->Release();
}

TEST(SimpleCalcHandles, UnknownHandlesDoNothingAndAnswerEmpty) {
    char name[ZENTREL_NAME_BUFFER_SIZE] = "junk";
    char record[ZENTREL_RECORD_BUFFER_SIZE] = "junk";
    char field[ZENTREL_FIELD_BUFFER_SIZE] = "junk";
    int32_t length = 7, usage = 7;
    double offset = 7;
    // Handles are handed out by counting up, so a number this large has not been issued in this
    // run. Each output starts with something other than the expected answer.
    next_parameter3(987654, name, record, field, &length, &usage, &offset);
    EXPECT_STREQ(name, "");
    EXPECT_STREQ(record, "");
    EXPECT_STREQ(field, "");
    EXPECT_EQ(length, 0);
    EXPECT_EQ(usage, 0);
    EXPECT_EQ(offset, 0.0);
    VARIANT value;
    VariantInit(&value);
    int16_t status = 5, level = 5;
    EXPECT_EQ(get_param_value(987654, "x", &value, &status, &level), 1);
    EXPECT_EQ(value.vt, VT_EMPTY);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(level, 0);
    // Freeing an unknown handle must simply return; the test passes by getting past this line.
    free_simple_calc(987654);
}

TEST(SimpleCalcHandles, GrowByOneWithEveryParse) {
    int32_t first = 0, second = 0, third = 0;
    parse_simple_calc2(nullptr, "x = 1", &first);
    parse_simple_calc2(nullptr, "syntax error (", &second);
    // A failed parse and even a null script still use up a number and give a handle to free.
    parse_simple_calc2(nullptr, nullptr, &third);
    EXPECT_EQ(second, first + 1);
    EXPECT_EQ(third, second + 1);
    for (int32_t h : {first, second, third}) free_simple_calc(h);
}

TEST(SimpleCalcCHost, WorksWithAHostWhoseTableIsPlainC) {
    // Asserted first, so that no call goes through the C table when its layout check fails.
    ASSERT_TRUE(c_host_layout_ok());
    CHost* host = c_host_create();
    int32_t handle = 0, position = -1, length = -1;
    char message[ZENTREL_MESSAGE_BUFFER_SIZE];
    parse_simple_calc("a = 1\n\nb = 1:75", &handle, &position, message, &length,
                      c_host_as_unknown(host), 0);
    EXPECT_GT(handle, 0);
    EXPECT_STREQ(c_host_message(host), "Number of minutes out of range: 75 at line 3");
    // "a = 1" and two line feeds are 7 characters and "b = " is 4 more, so 11 is where 1:75
    // begins.
    EXPECT_EQ(c_host_position(host), 11);
    EXPECT_STREQ(message, "Number of minutes out of range: 75 at line 3");
    EXPECT_EQ(length, static_cast<int32_t>(std::strlen(message)));
    EXPECT_EQ(position, 11);
    EXPECT_EQ(c_host_references(host), 2) << "the handle holds one reference";
    free_simple_calc(handle);
    EXPECT_EQ(c_host_references(host), 1);

    // A clean parse clears what the last one left.
    parse_simple_calc2(c_host_as_calculation(host), "a = 1", &handle);
    EXPECT_STREQ(c_host_message(host), "");
    EXPECT_EQ(c_host_position(host), 0);
    free_simple_calc(handle);
    // Release returns the references left; 0 shows that neither handle kept one.
    EXPECT_EQ(c_host_release(host), 0u);
}

TEST(SimpleCalcCHost, ParseWithoutACalculationAnswersEmpty) {
    int32_t handle = 0, position = -1, length = -1;
    char message[ZENTREL_MESSAGE_BUFFER_SIZE] = "junk";
    parse_simple_calc("x = (", &handle, &position, message, &length, nullptr, 0);
    EXPECT_GT(handle, 0);
    EXPECT_EQ(position, 0);
    EXPECT_STREQ(message, "");
    EXPECT_EQ(length, 0);
    free_simple_calc(handle);
}

// Buffers exactly as large as the published bounds, followed by guard bytes.
template <size_t Size>
struct Guarded {
    // Size bytes for the call to use and 16 behind them that it must not touch.
    char bytes[Size + 16];
    Guarded() { std::memset(bytes, '#', sizeof bytes); }
    char* data() { return bytes; }
    bool guardIntact() const {
        // Starts at Size, the first byte past the published bound, so even a terminator written
        // one too far is noticed.
        for (size_t i = Size; i < sizeof bytes; ++i) {
            if (bytes[i] != '#') return false;
        }
        return true;
    }
};

TEST(SimpleCalcBounds, TheLongestKeyRecordAndFieldFitTheirBuffers) {
    const std::string record(600, 'r'), field(600, 'f');
    // The offset is chosen for its longest printed form: rounded to six digits it becomes
    // -1.23457e-100, with a sign, a point and a three-digit exponent, 13 characters in all.
    const std::string script = "x = TimeShift({" + record + "}:{" + field + "}, -1.23456789E-100)";
    int32_t handle = 0;
    parse_simple_calc3(nullptr, script.c_str(), &handle, 1);
    Guarded<ZENTREL_NAME_BUFFER_SIZE> name;
    Guarded<ZENTREL_RECORD_BUFFER_SIZE> rec;
    Guarded<ZENTREL_FIELD_BUFFER_SIZE> fld;
    int32_t length = 0, usage = 0;
    next_parameter2(handle, name.data(), rec.data(), fld.data(), &length, &usage);
    const std::string key = "{" + record + "}:{" + field + "},-1.23457e-100";
    EXPECT_EQ(length, static_cast<int32_t>(key.size()));
    // The key is 1 + 600 + 3 + 600 + 2 + 13 = 1219 characters, so with its terminator it fills the
    // buffer to the last byte. A longer name form needs a larger published bound.
    EXPECT_EQ(key.size() + 1, static_cast<size_t>(ZENTREL_NAME_BUFFER_SIZE));
    EXPECT_EQ(std::string(name.data()), key);
    EXPECT_EQ(std::string(rec.data()), record);
    EXPECT_TRUE(name.guardIntact() && rec.guardIntact() && fld.guardIntact());
    free_simple_calc(handle);
}

// Stands in for a calculation whose message is longer than the caller's buffer, whatever the parse
// reported to it.
class LongMessageHost : public RecordingCalculation {
public:
    HRESULT STDMETHODCALLTYPE get_ErrorMessage(BSTR* text) override {
        *text = bstrFromAnsi((std::string(5000, 'm') + "\xC3\xA9").c_str());
        return S_OK;
    }
};

TEST(SimpleCalcBounds, ALongerMessageIsCutToTheBuffer) {
    auto* host = new LongMessageHost;
    Guarded<ZENTREL_MESSAGE_BUFFER_SIZE> message;
    int32_t handle = 0, position = 0, length = 0;
    parse_simple_calc("x = (", &handle, &position, message.data(), &length, host, 0);
    // The length reports the characters written, not those of the full message; one byte is kept
    // for the terminator.
    EXPECT_EQ(length, ZENTREL_MESSAGE_BUFFER_SIZE - 1);
    EXPECT_EQ(std::strlen(message.data()), static_cast<size_t>(ZENTREL_MESSAGE_BUFFER_SIZE - 1));
    EXPECT_TRUE(message.guardIntact());
    free_simple_calc(handle);
    host->Release();
}

}  // namespace

// A simple calculation resolves its formula calls through the host it is given: arguments are
// bound by the directions of the formula's parameters, so an output argument is an output; a
// formula in no library is an error of the parse.
TEST(SimpleCalcFormulas, ArgumentsAreBoundByTheirParametersDirections) {
    // Declared before the host, which keeps only a pointer to it, and so still alive when the host
    // is released.
    hostkit::FormulaLibraries formulas;
    formulas.add(0, {"Split", "ReturnValue = X\nHALF = X / 2\n",
                     {{"X", kDirectionInput}, {"HALF", kDirectionOutput}}});
    auto* host = new hostkit::WithFormulas<hostkit::ReportingCalculation>();
    host->libraries = &formulas;
    int32_t handle = 0;
    parse_simple_calc2(host, "R = Split(A, H)\n", &handle);
    EXPECT_EQ(host->message, "");
    // A is passed for X, an input, and H for HALF, an output, so H is listed with usage 2 like the
    // target R.
    EXPECT_EQ(enumerate(handle), (std::vector<Parameter>{{"A", "", "", 1, 0},
                                                         {"H", "", "", 2, 0},
                                                         {"R", "", "", 2, 0}}));
    free_simple_calc(handle);
    parse_simple_calc2(host, "R = Missing(A, H)\n", &handle);
    EXPECT_EQ(host->message, "Formula \"Missing\" not found in any library at line 1");
    free_simple_calc(handle);
    // Both handles are freed by now, so no formula instance made for either parse may still be
    // alive.
    EXPECT_EQ(formulas.liveInstances(), 0);
    EXPECT_EQ(host->references(), 1u);
    host->Release();
}
