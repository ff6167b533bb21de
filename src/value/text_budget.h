// What a run's texts may take. No text is longer than kLongestText, and the texts a run's
// values hold together stay under kRunTextCeiling: a script that grows a text without bound
// ends with Memory Full at a known size instead of exhausting the host's address space. The
// sum is taken only when a large text is about to be made, so ordinary texts cost one compare.
#ifndef VALUE_TEXT_BUDGET_H
#define VALUE_TEXT_BUDGET_H

#include <cstddef>

inline constexpr size_t kLongestText = size_t{16} << 20;     // bytes of one text
inline constexpr size_t kRunTextCeiling = size_t{256} << 20;  // bytes of a run's texts
inline constexpr size_t kLargeText = size_t{1} << 20;         // from here the sum is taken

// The bytes of text the values of `run` hold.
using TextsHeld = size_t (*)(const void* run);

// The run whose values the budget counts, for as long as it lives on this thread; a run
// within it (a formula's) counts its own, and the outer one is counted again after it.
class RunTextBudget {
public:
    RunTextBudget(const void* run, TextsHeld held) noexcept;
    ~RunTextBudget();
    RunTextBudget(const RunTextBudget&) = delete;
    RunTextBudget& operator=(const RunTextBudget&) = delete;

private:
    const void* previousRun_;
    TextsHeld previousHeld_;
};

// Before a text grows to `length` bytes where `room` bytes are held for it already: throws
// std::bad_alloc past either bound.
[[gnu::always_inline]] inline void checkTextGrowth(size_t length, size_t room);
void checkLargeText(size_t length, size_t room);

inline void checkTextGrowth(size_t length, size_t room) {
    if (length >= kLargeText) [[unlikely]] checkLargeText(length, room);
}

#endif
