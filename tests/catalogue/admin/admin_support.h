// What the administration exports' tests share: a small plant loaded into a fresh stand-in
// for each test, arguments and answers as automation values, and what the server holds.
#ifndef TESTS_CATALOGUE_ADMIN_ADMIN_SUPPORT_H
#define TESTS_CATALOGUE_ADMIN_ADMIN_SUPPORT_H

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "platform/ole_auto.h"
#include "tessora_api_testing.h"

namespace admin {

constexpr const char* kNode = "PLANT";

// PumpDef tags, with FormatDef formats F1 and F2, HistDef repository Disk1, select list Areas
// (North, South), mapped by PumpMap: description, units, plant area, graph maximum (a double),
// graph minimum (LIMIT, an int32), value CV (its format field VALUE_FORMAT), repository
// HIST_MODE -> HIST_ENABLE -> HIST_REPOSITORY. BareDef has no map. QX_CalcDef calculations,
// mapped by CalcMap (LINES has 500 occurrences), and CALC1 with a one-line script; BareCalcDef
// is QX_CalcDef without a map. P1 is a PumpDef tag.
extern const char* const kPlant;

namespace tag {
constexpr int32_t kName = 0x10020000;
constexpr int32_t kDescription = 0x10050000;
constexpr int32_t kValueFormat = 0x24170000;
constexpr int32_t kUnits = 0x30130000;
constexpr int32_t kPlantArea = 0x30140000;
constexpr int32_t kGraphMaximum = 0x24360000;
constexpr int32_t kGraphMinimum = 0x24370000;
constexpr int32_t kLimit = 0x24500000;
constexpr int32_t kStepped = 0x744E0000;
constexpr int32_t kHistMode = 0x24400000;
constexpr int32_t kHistEnable = 0x24410000;
constexpr int32_t kHistRepository = 0x24420000;
constexpr int32_t kLineCount = 0x00340000;
constexpr int32_t kLines = 0x00350000;  // + line
}  // namespace tag

// An argument: a string value, or, with another type, a value that is no string.
struct Arg {
    Arg(const char* given) : text(given) {}  // NOLINT: arguments read as their texts
    Arg(std::string given) : text(std::move(given)) {}  // NOLINT
    static Arg integer() {
        Arg arg("");
        arg.type = VT_I4;
        return arg;
    }
    std::string text;
    VARTYPE type = VT_BSTR;
};

// Owns the automation value of an argument (or an out value) for one call.
class Value {
public:
    Value() { VariantInit(&value_); }
    explicit Value(const Arg& arg);
    ~Value() { VariantClear(&value_); }
    Value(const Value&) = delete;
    Value& operator=(const Value&) = delete;
    VARIANT* get() { return &value_; }
    const VARIANT& operator*() const { return value_; }

private:
    VARIANT value_;
};

// An export's answer: the empty value, or a string value's text.
struct Answer {
    VARTYPE type = VT_EMPTY;
    std::string text;
    static Answer empty() { return {}; }
    static Answer message(std::string text) { return {VT_BSTR, std::move(text)}; }
    bool operator==(const Answer& other) const = default;
};
void PrintTo(const Answer& answer, std::ostream* out);
// Takes the result over (and frees it).
Answer take(VARIANT result);
// The text of a string value (not freed), or "<type n>" for another one.
std::string textOf(const VARIANT& value);

// The client library's message for a code, as the exports give it.
std::string messageOf(int16_t code);

// A fresh stand-in holding the plant for each test; no test may break the client library's
// rules.
class AdminTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
};

void load(const std::string& json = kPlant);
// What the plant's server holds.
int32_t recordOf(const char* name);
bool exists(int32_t record, bool* usable = nullptr);
// A field's stored value as the stand-in shows it, "<none>" when there is no such field.
std::string stored(int32_t record, int32_t tag);

// The operations of the calls logged since the last reset, in order.
std::vector<std::string> loggedOperations();
std::string misuseMessages();

// The failures a fault-injection run makes each call give in turn.
struct Injection {
    int32_t kind;
    int32_t value;
    const char* what;
};
extern const Injection kInjections[4];

}  // namespace admin

#endif
