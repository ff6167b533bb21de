/* Heap allocations made by the calling thread, counted by the benchmark binary itself: it
 * interposes malloc and its family over the C library's and replaces the global operator new,
 * so the library, the platform layer and libstdc++ all allocate through these counters. The
 * counters are per thread, so runs on many threads at once do not contend on them. */
#ifndef BENCH_ALLOC_COUNT_H
#define BENCH_ALLOC_COUNT_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct AllocationCounts {
    uint64_t heap;      /* malloc, calloc and realloc of a null block: every heap block made */
    uint64_t operatorNew; /* of those, the ones that came through operator new */
} AllocationCounts;

AllocationCounts allocationCounts(void);
/* Called by the replaced operator new before it asks malloc for the block. */
void countOperatorNew(void);

#ifdef __cplusplus
}
#endif

#endif
