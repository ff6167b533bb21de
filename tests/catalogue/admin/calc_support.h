// Calls of the calculation-tag exports with their arguments as texts.
#ifndef TESTS_CATALOGUE_ADMIN_CALC_SUPPORT_H
#define TESTS_CATALOGUE_ADMIN_CALC_SUPPORT_H

#include <string>

#include "admin_support.h"

namespace admin {

struct Calc {
    Arg node = kNode, definition = "QX_CalcDef", name = "CALC9", description = "Hourly mean",
        valueFormat = "F1", script = "A = 1", units = "kg/h", plantArea = "North",
        stepped = "YES";
    double graphMinimum = 12.5, graphMaximum = 99.75;
    bool limitsGiven = true;
};

Answer createCalc(const Calc& calc);
// Updates the record named by calc.name (its definition is not passed).
Answer updateCalc(const Calc& calc);

// What ReadCalcTagFields gave: the answer and each out value's text ("<type 0>" for one left
// empty).
struct ReadBack {
    Answer answer;
    std::string description, graphMinimum, graphMaximum, stepped, valueFormat, plantArea, units,
        script;
};
ReadBack readCalc(const Arg& name, const Arg& node = kNode);

// A script of `length` characters that shows where each one came from.
std::string scriptOf(size_t length);

}  // namespace admin

#endif
