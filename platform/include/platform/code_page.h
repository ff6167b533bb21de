/* Conversion between UTF-16 and the thread's ANSI code page. On Windows: <stringapiset.h>.
 * Here the ANSI code page is UTF-8. */
#ifndef PLATFORM_CODE_PAGE_H
#define PLATFORM_CODE_PAGE_H

#include "platform/win_types.h"

#ifndef _WIN32

#ifdef __cplusplus
extern "C" {
#endif

#define CP_ACP 0u
#define CP_THREAD_ACP 3u
#define CP_UTF8 65001u

/* Windows semantics: a source length of -1 means NUL-terminated and the terminator is counted
 * in the result; a destination size of 0 asks for the length needed. Returns 0 on failure. */
WINPLAT_API int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR source, int sourceLength,
                                    LPWSTR target, int targetLength);
WINPLAT_API int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR source, int sourceLength,
                                    LPSTR target, int targetLength, LPCSTR defaultChar,
                                    BOOL* usedDefaultChar);

#ifdef __cplusplus
}
#endif

#endif /* !_WIN32 */

#endif
