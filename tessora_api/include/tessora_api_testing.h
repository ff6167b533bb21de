/* Hooks of the stand-in client library for tests: call counts and injected failures. */
#ifndef TESSORA_API_TESTING_H
#define TESSORA_API_TESTING_H

#include <stdint.h>

#include "tessora_api.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct TessoraStandInCounters {
    int32_t initialize;
    int32_t shutdown;
    int32_t inisetc;
} TessoraStandInCounters;

TESSORA_API TessoraStandInCounters TessoraStandInGetCounters(void);
/* When set, DaInitialize fails (returns 0) until cleared. */
TESSORA_API void TessoraStandInFailInitialize(int32_t fail);

#ifdef __cplusplus
}
#endif

#endif
