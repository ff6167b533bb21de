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

// How many of the kit's methods are running on this thread: what fails while one runs (an
// allocation, say) is the host's failure, not the library's.
inline thread_local int hostSideDepth = 0;

class HostSide {
public:
    HostSide() { ++hostSideDepth; }
    ~HostSide() { --hostSideDepth; }
    HostSide(const HostSide&) = delete;
    HostSide& operator=(const HostSide&) = delete;
};

// While a kit method runs the library again (a formula's Execute), it is the library's side.
class LibrarySide {
public:
    LibrarySide() : saved_(hostSideDepth) { hostSideDepth = 0; }
    ~LibrarySide() { hostSideDepth = saved_; }
    LibrarySide(const LibrarySide&) = delete;
    LibrarySide& operator=(const LibrarySide&) = delete;

private:
    int saved_;
};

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
// pointers given set to null; the method runs on the host's side.
#define HOSTKIT_FAULT_POINT(...)                                  \
    const ::hostkit::HostSide hostkitHostSide;                    \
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
