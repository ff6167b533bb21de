/* Critical sections. On Windows: <synchapi.h>. */
#ifndef PLATFORM_SYNC_H
#define PLATFORM_SYNC_H

#include "platform/win_types.h"

#ifndef _WIN32

#ifdef __cplusplus
extern "C" {
#endif

/* 40 bytes, as on 64-bit Windows; holds a recursive mutex here. */
typedef struct CRITICAL_SECTION {
    uint64_t opaque[5];
} CRITICAL_SECTION;
typedef CRITICAL_SECTION* LPCRITICAL_SECTION;

WINPLAT_API void InitializeCriticalSection(LPCRITICAL_SECTION section);
WINPLAT_API void EnterCriticalSection(LPCRITICAL_SECTION section);
WINPLAT_API void LeaveCriticalSection(LPCRITICAL_SECTION section);
WINPLAT_API void DeleteCriticalSection(LPCRITICAL_SECTION section);

#ifdef __cplusplus
}
#endif

#endif /* !_WIN32 */

#endif
