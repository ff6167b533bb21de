#include "stand_in_support.h"

namespace stand_in {

// A field's number is the upper half of its tag, so LEVEL's 0x2011 becomes 0x20110000. The order
// of TankDef's fields matters too: the tests address VALUE as position 5 and MODE as position 7.
// SAMPLES has four occurrences but three values, which leaves the fourth to read as 0.
const char* const kPlant = R"({
  "version": {"major": 12, "minor": 1},
  "permissions": {"0x1": {"allowed": true}, "0x602": {"mask": "0x602"}},
  "fields": [
    {"name": "DESCRIPTION", "id": 100, "number": "0x1005", "kind": "text", "width": 12},
    {"name": "LEVEL", "id": 101, "number": "0x2011", "kind": "int16"},
    {"name": "COUNT", "id": 102, "number": "0x2012", "kind": "int32"},
    {"name": "VALUE", "id": 103, "number": "0x2013", "kind": "double"},
    {"name": "FORMAT", "id": 104, "number": "0x2014", "kind": "record", "refers": "FormatDef"},
    {"name": "MODE", "id": 105, "number": "0x2015", "kind": "int16"},
    {"name": "UNIT", "id": 106, "number": "0x2016", "kind": "text", "width": 6},
    {"name": "SAMPLES", "id": 107, "number": "0x2017", "kind": "int16", "occurrences": 4},
    {"name": "LINES", "id": 108, "number": "0x2018", "kind": "text", "width": 10, "occurrences": 3},
    {"name": "HMODE", "id": 109, "number": "0x2019", "kind": "int16"},
    {"name": "HON", "id": 110, "number": "0x201A", "kind": "int16"},
    {"name": "HREP", "id": 111, "number": "0x201B", "kind": "record"}
  ],
  "selects": [
    {"name": "Modes", "id": 150, "texts": ["Manual", "Auto", "Cascade"]},
    {"name": "Units", "id": 151, "width": 6, "texts": ["kg", "bar"]}
  ],
  "definitions": [
    {"name": "TankDef", "id": 200, "fields": ["NAME", "DESCRIPTION", "LEVEL", "COUNT",
      {"field": "VALUE", "format_field": "FORMAT", "write_level": 1}, "FORMAT",
      {"field": "MODE", "select": "Modes", "split": 1}, {"field": "UNIT", "select": "Units"},
      "SAMPLES", "LINES", {"field": "HMODE", "link": "HON"},
      {"field": "HON", "record_link": "HREP"},
      "HREP"],
     "permissions": {"0x1": {"allowed": false}}},
    {"name": "FormatDef", "id": 201, "fields": ["NAME"]}
  ],
  "records": [
    {"name": "F1", "id": 300, "definition": "FormatDef"},
    {"name": "F2", "id": 301, "definition": "FormatDef"},
    {"name": "TANK1", "id": 1000, "definition": "TankDef", "fields": {
      "DESCRIPTION": "Tank one", "LEVEL": 42, "COUNT": 70000, "VALUE": 12.5, "FORMAT": "F2",
      "MODE": "Auto", "UNIT": "kg", "SAMPLES": [1, 2, 3], "LINES": ["abc", "", "xyz"]},
     "permissions": {"0x1": {"allowed": true, "mask": "0x7"}}},
    {"name": "TANK2", "id": 1001, "definition": "TankDef", "usable": false}
  ]
})";

void StandInTest::SetUp() { TessoraStandInReset(); }

void StandInTest::TearDown() {
    if (!misuseExpected_) {
        EXPECT_EQ(misuseMessages(), "");
    }
    // The reset comes after the misuse check, which still needs what the test left behind.
    TessoraStandInReset();
}

// A failed ASSERT leaves this helper alone, not the calling test, which goes on with the failure
// recorded.
void StandInTest::load(const std::string& json, const char* node) {
    char error[512];
    ASSERT_EQ(TessoraStandInLoadServer(node, json.c_str(), error, sizeof error), 0) << error;
    choose(node);
}

void StandInTest::choose(const char* node) {
    // For PLANT this gives "PLANT 200 /ALIAS=PLANT__AC /FATAL /T=5".
    const std::string command = std::string(node) + " 200 /ALIAS=" + node + "__AC /FATAL /T=5";
    ERRSTAT status{};
    const int16_t handle = DaAddServer(command.c_str(), &status);
    ASSERT_GT(handle, 0) << node;
    DaSetDefaultServer(handle, &status);
    DaSelectServer(handle, &status);
    ASSERT_EQ(status.err, 0);
}

std::string StandInTest::stored(int32_t record, int32_t tag, const char* node) {
    char text[1024];
    const int32_t length = TessoraStandInFieldText(node, record, tag, text, sizeof text);
    return length < 0 ? "<none>" : std::string(text);
}

std::string misuseMessages() {
    char text[4096];
    TessoraStandInMisuse(text, sizeof text);
    return text;
}

std::string callLog() {
    // The first call, without a buffer, asks for the length; the extra byte holds the terminator
    // and is dropped again below.
    std::string text(static_cast<size_t>(TessoraStandInCallLog(nullptr, 0)) + 1, '\0');
    TessoraStandInCallLog(text.data(), static_cast<int32_t>(text.size()));
    text.pop_back();
    return text;
}

Walk walk(int32_t kind, int32_t record, const int32_t* filter, bool longNames) {
    const int32_t batch = kind == 7 ? 1000 : 10;
    std::vector<int32_t> ids(static_cast<size_t>(batch));
    Walk result;
    int32_t cursor = 0;
    // A full batch asks for another, so 20 records in batches of 10 give the counts 10, 10 and 0.
    // The limit of 200 calls ends a walk whose cursor does not advance.
    for (int32_t count = batch; count == batch && result.counts.size() < 200;) {
        // Cleared before the call, so that a call which sets no count ends the loop.
        count = 0;
        (longNames ? GETRECORDLIST_LNAME : GETRECORDLIST)(kind, record, kind == 7 ? 1 : 0, 1, 0,
                                                          filter, batch, &cursor, ids.data(), 0, 0,
                                                          0, &count);
        result.counts.push_back(count);
        // Copies just the ids of this call; the rest of the buffer may hold those of an earlier
        // batch.
        result.ids.insert(result.ids.end(), ids.begin(), ids.begin() + count);
    }
    return result;
}

std::vector<std::string> names(const std::vector<int32_t>& ids) {
    if (ids.empty()) return {};
    std::vector<int32_t> pairs, lengths(ids.size(), 26);
    // Record and tag alternate: 1000, kName, 1001, kName.
    for (int32_t id : ids) pairs.insert(pairs.end(), {id, kName});
    std::string slots(ids.size() * 26, '#');
    int16_t read = 0;
    ERRSTAT status{};
    MRDBVALS(static_cast<int32_t>(ids.size()), pairs.data(), lengths.data(), slots.data(), &read,
             &status);
    std::vector<std::string> out;
    // Bounded by the number read, so slots the call did not fill give no names.
    for (int16_t i = 0; i < read; ++i) {
        std::string name = slots.substr(static_cast<size_t>(i) * 26, 24);
        while (!name.empty() && name.back() == ' ') name.pop_back();
        out.push_back(name);
    }
    return out;
}

}  // namespace stand_in
