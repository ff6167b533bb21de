/* Settings of the stand-in platform that Windows takes from the user's configuration, for
 * tests to set. Not part of the Windows platform: nothing but tests calls these. */
#ifndef PLATFORM_STAND_IN_SETTINGS_H
#define PLATFORM_STAND_IN_SETTINGS_H

#include "platform/win_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The user's decimal separator (1 to 3 characters; longer texts are cut); a null or empty text
 * puts back the English (United States) ".". */
WINPLAT_API void StandInSetUserDecimalSeparator(const char* separator);

#ifdef __cplusplus
}
#endif

#endif
