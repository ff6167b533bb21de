/* The malloc family of the benchmark binary: each call is counted for its thread and handed to
 * the C library's own entry points. An executable's definitions come first in the dynamic
 * symbol lookup, so the shared libraries' calls land here too. valloc and pvalloc are left to
 * the C library: nothing in this process uses them. */
#include "alloc_count.h"

#include <errno.h>
#include <stddef.h>

extern void* __libc_malloc(size_t size);
extern void* __libc_calloc(size_t count, size_t size);
extern void* __libc_realloc(void* block, size_t size);
extern void __libc_free(void* block);
extern void* __libc_memalign(size_t alignment, size_t size);

/* Thread-local storage of the executable itself sits in the static TLS block, set up before
 * any code of the thread runs, so touching it here can never recurse into malloc. */
static _Thread_local uint64_t heapCalls;
static _Thread_local uint64_t operatorNewCalls;

/* The build hides symbols by default; these must be seen by the other libraries' lookups. */
#define INTERPOSED __attribute__((visibility("default")))

INTERPOSED void* malloc(size_t size) {
    ++heapCalls;
    return __libc_malloc(size);
}

INTERPOSED void* calloc(size_t count, size_t size) {
    ++heapCalls;
    return __libc_calloc(count, size);
}

INTERPOSED void* realloc(void* block, size_t size) {
    /* Growing a block is not a new one, but the first realloc of null is. */
    if (block == NULL) ++heapCalls;
    return __libc_realloc(block, size);
}

INTERPOSED void free(void* block) { __libc_free(block); }

INTERPOSED void* memalign(size_t alignment, size_t size) {
    ++heapCalls;
    return __libc_memalign(alignment, size);
}

INTERPOSED void* aligned_alloc(size_t alignment, size_t size) {
    ++heapCalls;
    return __libc_memalign(alignment, size);
}

INTERPOSED int posix_memalign(void** block, size_t alignment, size_t size) {
    /* The C library's own checks: a power of two, and a multiple of a pointer's size. */
    if (alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0 || alignment == 0) {
        return EINVAL;
    }
    ++heapCalls;
    void* made = __libc_memalign(alignment, size);
    if (made == NULL) return ENOMEM;
    *block = made;
    return 0;
}

void countOperatorNew(void) { ++operatorNewCalls; }

AllocationCounts allocationCounts(void) {
    AllocationCounts counts;
    counts.heap = heapCalls;
    counts.operatorNew = operatorNewCalls;
    return counts;
}
