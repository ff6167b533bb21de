#include "value/text_budget.h"

#include <new>

namespace {

// Plain pointers: per-thread storage with nothing to destroy.
thread_local const void* currentRun = nullptr;
thread_local TextsHeld currentHeld = nullptr;

}  // namespace

RunTextBudget::RunTextBudget(const void* run, TextsHeld held) noexcept
    : previousRun_(currentRun), previousHeld_(currentHeld) {
    currentRun = run;
    currentHeld = held;
}

RunTextBudget::~RunTextBudget() {
    currentRun = previousRun_;
    currentHeld = previousHeld_;
}

void checkLargeText(size_t length, size_t room) {
    if (length > kLongestText) throw std::bad_alloc();
    // Only a text that needs more room than it holds adds to what the run holds.
    if (length <= room || currentHeld == nullptr) return;
    // The text being replaced is still counted: the bound errs on the safe side by one text.
    if (currentHeld(currentRun) + length > kRunTextCeiling) throw std::bad_alloc();
}
