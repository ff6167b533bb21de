// What the stand-in's own tests share: a fresh stand-in per test, a small plant to load, the
// server chosen as the library chooses it, and the walks the library makes.
#ifndef TESTS_TESSORA_STAND_IN_SUPPORT_H
#define TESTS_TESSORA_STAND_IN_SUPPORT_H

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tessora_api_testing.h"

namespace stand_in {

// TANK1 (1000) and TANK2 (1001) of TankDef (200), formats F1 (300) and F2 (301) of FormatDef
// (201), select lists Modes (150) and Units (151). TankDef places NAME, DESCRIPTION (text 12),
// LEVEL (int16), COUNT (int32), VALUE (double, format field FORMAT, write level 1), FORMAT
// (record of FormatDef), MODE (int16, Modes, split 1), UNIT (text 6, Units), SAMPLES (int16 x4),
// LINES (text 10 x3), HMODE -> HON -> HREP (repository links).
extern const char* const kPlant;

constexpr int32_t kTank1 = 1000;
constexpr int32_t kTankDef = 200;
constexpr int32_t kDescription = 0x10050000;
constexpr int32_t kLevel = 0x20110000;
constexpr int32_t kCount = 0x20120000;
constexpr int32_t kValue = 0x20130000;
constexpr int32_t kFormat = 0x20140000;
constexpr int32_t kMode = 0x20150000;
constexpr int32_t kUnit = 0x20160000;
constexpr int32_t kSamples = 0x20170000;
constexpr int32_t kLines = 0x20180000;
constexpr int32_t kName = 0x10020000;

class StandInTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Loads the document as the node's server and chooses it as the library does.
    void load(const std::string& json, const char* node = "PLANT");
    void choose(const char* node = "PLANT");
    // The tests that break the rules on purpose say so; the others must break none.
    void expectMisuse() { misuseExpected_ = true; }
    std::string stored(int32_t record, int32_t tag, const char* node = "PLANT");

private:
    bool misuseExpected_ = false;
};

std::string misuseMessages();
std::string callLog();

// The record-list walk as the library makes it: batches from a cursor of 0 until one is short.
struct Walk {
    std::vector<int32_t> ids;
    std::vector<int32_t> counts;  // of each call
};
Walk walk(int32_t kind, int32_t record, const int32_t* filter, bool longNames = true);
// Record names read in 26-byte slots, cut to 24 and trimmed, as the library reads them.
std::vector<std::string> names(const std::vector<int32_t>& ids);

}  // namespace stand_in

#endif
