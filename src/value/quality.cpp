// The quality maps between status and level, and the merge of two operands' quality.
#include "value/calc_value.h"

int16_t levelFromStatus(int16_t status) {
    switch (status) {
    case kStatusInitial: case kStatusGood: return kLevelGood;
    case kStatusNoStatus: return kLevelNoLevel;
    case kStatusSuspect: case kStatusClampedHi: case kStatusClampedLo: return kLevelSuspect;
    default: return kLevelBad;
    }
}

void combineQuality(CalcValue& target, const CalcValue& other) {
    setLevelAndItsStatus(target, other.level > target.level ? other.level : target.level);
}
