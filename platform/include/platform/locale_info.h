/* The user's locale settings. On Windows: <winnls.h>. Here the user is an English (United
 * States) one, as the date conversions take it, unless the stand-in's settings say otherwise
 * (platform/stand_in_settings.h). */
#ifndef PLATFORM_LOCALE_INFO_H
#define PLATFORM_LOCALE_INFO_H

#include "platform/win_types.h"

#ifndef _WIN32

#ifdef __cplusplus
extern "C" {
#endif

typedef DWORD LCTYPE;

#define LOCALE_SDECIMAL WINPLAT_CAST(LCTYPE, 0x0000000E)

/* Windows semantics: the setting with its NUL in `data`, returning the characters written,
 * NUL included; a `size` of 0 asks for the size needed; 0 on failure (a setting or locale it
 * does not know, a buffer too small). Only LOCALE_USER_DEFAULT and LOCALE_SDECIMAL are known. */
WINPLAT_API int GetLocaleInfoA(LCID locale, LCTYPE type, LPSTR data, int size);

#ifdef __cplusplus
}
#endif

#endif /* !_WIN32 */

#endif
