/* Hooks for tests of the library on the stand-in platform, which has no user settings of its
 * own. Not for hosts. */
#ifndef ZENTREL_ZENTREL_TESTING_H
#define ZENTREL_ZENTREL_TESTING_H

#include "zentrel/zentrel.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The decimal separator the user's locale is taken to have (at most 3 characters; "." until
 * set); a null or empty text puts the default back. */
ZENTREL_API void ZentrelStandInSetDecimalSeparator(const char* separator);

#ifdef __cplusplus
}
#endif

#endif
