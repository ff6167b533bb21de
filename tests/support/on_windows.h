// Marks a test, in the Windows build, whose subject Windows lacks or does otherwise (under
// Wine, which the Windows build's tests run on): it is reported as skipped, with the reason,
// never passed silently.
#ifndef TESTS_SUPPORT_ON_WINDOWS_H
#define TESTS_SUPPORT_ON_WINDOWS_H

#include <gtest/gtest.h>

#ifdef _WIN32
#define SKIP_ON_WINDOWS(reason) GTEST_SKIP() << "not on Windows: " << (reason)
#else
#define SKIP_ON_WINDOWS(reason) static_cast<void>(0)
#endif

// Why a host object's C++ exception is not trapped there.
#define ZENTREL_NO_CROSS_MODULE_EXCEPTIONS                                                      \
    "a C++ exception thrown by a host object in another module cannot unwind through the DLL: " \
    "each module links its own runtime and unwinder (and an MSVC host's exceptions are SEH "    \
    "ones, which catch (...) does not see in this build)"

#endif
