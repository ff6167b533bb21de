// Allocations that fail on purpose: the test program replaces the global operator new, and
// while a plan is armed on a thread, the plan's allocation of that thread fails (operator new
// throws std::bad_alloc, the nothrow forms give null). The library's pool and the platform
// layer's strings and arrays allocate through operator new too, so every allocation a run
// makes is counted: the library's, the platform's and the host's.
#ifndef TESTS_HARDENING_FAILING_ALLOCATIONS_H
#define TESTS_HARDENING_FAILING_ALLOCATIONS_H

#include <cstdint>

namespace failing_allocations {

struct Plan {
    long failAt = 0;  // the allocation, from 1, that fails; 0 counts them only
    long count = 0;
    bool struck = false;
    bool struckInHost = false;  // the failed allocation was made by a host object
};

// The plan is armed on this thread while it lives; a null plan arms none.
class Armed {
public:
    explicit Armed(Plan& plan) : Armed(&plan) {}
    explicit Armed(Plan* plan);
    ~Armed();
    Armed(const Armed&) = delete;
    Armed& operator=(const Armed&) = delete;
};

// Blocks allocated through operator new and not yet freed, on every thread.
int64_t liveBlocks();

}  // namespace failing_allocations

#endif
