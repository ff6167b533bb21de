// Working lists a thread keeps from one script to the next, so that parsing, binding and
// compiling allocate them once per thread rather than once per script. The thread holds them
// through a plain per-thread pointer (a thread-local object with a destructor is destroyed
// after its storage is freed under Windows' emulated thread-local storage); the module frame
// frees them when the thread or the module ends (releaseThreadScratch).
#ifndef BASE_THREAD_SCRATCH_H
#define BASE_THREAD_SCRATCH_H

#include "base/thread_pointer.h"

// The thread's Lists, taken for one pass and given back after it, emptied by their clear(); a
// pass within a pass would get lists of its own.
template <typename Lists>
class ScratchInUse {
public:
    ScratchInUse() : lists_(Held::get() != nullptr ? Held::get() : new Lists) {
        Held::set(nullptr);
    }
    ~ScratchInUse() {
        lists_->clear();  // a pass that raised left them as they were
        delete Held::get();
        Held::set(lists_);
    }
    ScratchInUse(const ScratchInUse&) = delete;
    ScratchInUse& operator=(const ScratchInUse&) = delete;
    Lists& get() { return *lists_; }

private:
    using Held = ThreadPointer<Lists>;
    Lists* lists_;
};

template <typename Lists>
void releaseThreadScratch() {
    delete ThreadPointer<Lists>::get();
    ThreadPointer<Lists>::set(nullptr);
}

#endif
