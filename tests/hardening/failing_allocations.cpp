/*
 * Replaces the global operator new and delete so that one chosen allocation can be made to fail.
 * The new forms go through allocate or allocateAligned, which first ask fails() whether the plan
 * armed on this thread strikes here and only then take a block from the C runtime. The delete
 * forms all end in release. The plan belongs to one thread, while the count of live blocks is
 * shared by all of them.
 */
#include "hardening/failing_allocations.h"

#include <atomic>
#include <cstdlib>
#include <new>

#include "hostkit/fault_plan.h"

namespace failing_allocations {
namespace {

// Borrowed, not owned: the Plan has to outlive the Armed object that put it here.
thread_local Plan* armedPlan = nullptr;
std::atomic<int64_t> live{0};

// The count runs on past failAt, so a plan strikes once: with failAt 3 the third call fails and
// the fourth, at count 4, goes through again.
bool fails() noexcept {
    Plan* plan = armedPlan;
    if (plan == nullptr || ++plan->count != plan->failAt) return false;
    plan->struck = true;
    plan->struckInHost = hostkit::hostSideDepth > 0;
    return true;
}

void* allocate(std::size_t size) noexcept {
    if (fails()) return nullptr;
    // malloc(0) may give null, which would read as a failure here, so an empty request takes one
    // byte.
    void* block = std::malloc(size != 0 ? size : 1);
    if (block != nullptr) live.fetch_add(1, std::memory_order_relaxed);
    return block;
}

#ifndef _WIN32
// mingw-w64 has no aligned_alloc: there the runtime keeps its aligned forms, which the tests
// that need this program (not run on Windows) never meet.
void* allocateAligned(std::size_t size, std::align_val_t alignment) noexcept {
    if (fails()) return nullptr;
    const auto align = static_cast<std::size_t>(alignment);
    // aligned_alloc wants a size that is a multiple of the alignment.
    const std::size_t rounded = (size + align - 1) / align * align;
    // With alignment 16 a size of 20 becomes (20 + 15) / 16 * 16 = 32. A size of 0 rounds to 0, so
    // one whole alignment unit is asked for instead.
    void* block = std::aligned_alloc(align, rounded != 0 ? rounded : align);
    if (block != nullptr) live.fetch_add(1, std::memory_order_relaxed);
    return block;
}
#endif

// Deleting null must return before the count drops, since no block was counted for it. free takes
// blocks of malloc and of aligned_alloc alike, so one release serves every delete form.
void release(void* block) noexcept {
    if (block == nullptr) return;
    live.fetch_sub(1, std::memory_order_relaxed);
    std::free(block);
}

}  // namespace

Armed::Armed(Plan* plan) { armedPlan = plan; }
// Disarms outright and restores no earlier plan, so the end of an inner Armed leaves the thread
// without one.
Armed::~Armed() { armedPlan = nullptr; }

int64_t liveBlocks() { return live.load(std::memory_order_relaxed); }

}  // namespace failing_allocations

using failing_allocations::allocate;
using failing_allocations::release;

void* operator new(std::size_t size) {
    if (void* block = allocate(size)) return block;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    if (void* block = allocate(size)) return block;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void operator delete(void* block) noexcept { release(block); }
void operator delete[](void* block) noexcept { release(block); }
void operator delete(void* block, std::size_t) noexcept { release(block); }
void operator delete[](void* block, std::size_t) noexcept { release(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { release(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { release(block); }
#ifndef _WIN32
using failing_allocations::allocateAligned;

void* operator new(std::size_t size, std::align_val_t alignment) {
    if (void* block = allocateAligned(size, alignment)) return block;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
    if (void* block = allocateAligned(size, alignment)) return block;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return allocateAligned(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment,
                     const std::nothrow_t&) noexcept {
    return allocateAligned(size, alignment);
}

void operator delete(void* block, std::align_val_t) noexcept { release(block); }
void operator delete[](void* block, std::align_val_t) noexcept { release(block); }
void operator delete(void* block, std::size_t, std::align_val_t) noexcept { release(block); }
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept { release(block); }
void operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept {
    release(block);
}
void operator delete[](void* block, std::align_val_t, const std::nothrow_t&) noexcept {
    release(block);
}
#endif
