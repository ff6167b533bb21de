// Fault injection for the host kit's formula and automation objects: while a plan is set on a
// thread, the kit's objects count the library's calls on them, and the plan's call fails in
// the chosen way: an error HRESULT, a success that gives back nothing (null out pointers, cells
// left as they were), or a thrown exception.
#ifndef HOSTKIT_FAULT_PLAN_H
#define HOSTKIT_FAULT_PLAN_H

#include <stdexcept>

#include "platform/win_types.h"

namespace hostkit {

struct FaultPlan {
    enum class Way { Fail, GiveNothing, Throw };
    long failAt = 0;  // the call, from 1, that fails; 0 counts calls only
    Way way = Way::Fail;
    long calls = 0;
};

inline thread_local FaultPlan* currentFaultPlan = nullptr;

// Sets the plan for the calls of this thread while it lives.
class FaultPlanInUse {
public:
    explicit FaultPlanInUse(FaultPlan& plan) { currentFaultPlan = &plan; }
    ~FaultPlanInUse() { currentFaultPlan = nullptr; }
    FaultPlanInUse(const FaultPlanInUse&) = delete;
    FaultPlanInUse& operator=(const FaultPlanInUse&) = delete;
};

// Counts the call; true, with the answer to give, when the plan makes it fail. A method that
// gives nothing clears its out pointers before it answers.
inline bool faultStrikes(HRESULT& answer) {
    FaultPlan* plan = currentFaultPlan;
    if (plan == nullptr || ++plan->calls != plan->failAt) return false;
    switch (plan->way) {
    case FaultPlan::Way::Fail: answer = E_FAIL; return true;
    case FaultPlan::Way::GiveNothing: answer = S_OK; return true;
    case FaultPlan::Way::Throw: throw std::runtime_error("injected fault");
    }
    return false;
}

}  // namespace hostkit

// At the start of a kit method: the plan's failure instead of the method's work, with the out
// pointers given set to null.
#define HOSTKIT_FAULT_POINT(...)                                  \
    do {                                                          \
        HRESULT hostkitFault = S_OK;                              \
        if (::hostkit::faultStrikes(hostkitFault)) {              \
            ::hostkit::clearOut(__VA_ARGS__);                     \
            return hostkitFault;                                  \
        }                                                         \
    } while (0)

namespace hostkit {

inline void clearOut() {}
template <typename T, typename... Rest>
void clearOut(T** first, Rest... rest) {
    if (first != nullptr) *first = nullptr;
    clearOut(rest...);
}
template <typename T, typename... Rest>
void clearOut(T* /*cell*/, Rest... rest) {
    clearOut(rest...);
}

}  // namespace hostkit

#endif
