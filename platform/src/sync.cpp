#include <mutex>
#include <new>

#include "platform/sync.h"

namespace {

// Recursive, because a Windows critical section may be re-entered by its owning thread.
using SectionMutex = std::recursive_mutex;

static_assert(sizeof(SectionMutex) <= sizeof(CRITICAL_SECTION),
              "the mutex must fit the section's opaque storage");
static_assert(alignof(SectionMutex) <= alignof(CRITICAL_SECTION),
              "the section's storage must be aligned for the mutex");

SectionMutex* mutexOf(LPCRITICAL_SECTION section) noexcept {
    return std::launder(reinterpret_cast<SectionMutex*>(section->opaque));
}

// lock() reports only unrecoverable states (a corrupted mutex, an exhausted recursion count).
// Carrying on without the lock would break mutual exclusion, and an exception must not unwind
// into a C caller, so noexcept makes such a failure terminate the process, as the equivalent
// failure does on Windows.
void lockSection(SectionMutex& mutex) noexcept {
    mutex.lock();
}

}  // namespace

void InitializeCriticalSection(LPCRITICAL_SECTION section) {
    ::new (static_cast<void*>(section->opaque)) SectionMutex();
}

void EnterCriticalSection(LPCRITICAL_SECTION section) {
    lockSection(*mutexOf(section));
}

void LeaveCriticalSection(LPCRITICAL_SECTION section) {
    mutexOf(section)->unlock();
}

void DeleteCriticalSection(LPCRITICAL_SECTION section) {
    mutexOf(section)->~SectionMutex();
}
