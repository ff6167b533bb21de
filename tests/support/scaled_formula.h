// The formula the fault and allocation loops call: X times K (3 when left out) as its return
// value, and twice X as an output of its own.
#ifndef TESTS_SUPPORT_SCALED_FORMULA_H
#define TESTS_SUPPORT_SCALED_FORMULA_H

#include "hostkit/formula_host.h"

namespace testing_support {

inline hostkit::Formula scaledFormula() {
    return {"Scaled",
            "ReturnValue = X * K\nTWICE = X * 2\n",
            {{"X", kDirectionInput},
             {"K", kDirectionInput, 3, true},
             {"TWICE", kDirectionOutput}}};
}

}  // namespace testing_support

#endif
