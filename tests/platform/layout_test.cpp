#include <gtest/gtest.h>

#include <cstddef>

#include "platform/platform.h"

extern "C" {
// Measured by c_headers.c, so that a C host sees the same layouts as the C++ library.
extern const std::size_t winplat_c_layout[];
extern const std::size_t winplat_c_layout_count;
}

namespace {

// The values are those of 64-bit Windows, which hosts and the library exchange these
// structures with in memory. The 32-bit Windows build takes its layouts from the system's own
// headers, so there they have nothing to check against.
#ifdef _WIN32
#define SKIP_UNLESS_64_BIT_LAYOUT() \
    GTEST_SKIP() << "64-bit layouts; the 32-bit Windows build has the system headers' own"
#else
#define SKIP_UNLESS_64_BIT_LAYOUT() static_cast<void>(0)
#endif

TEST(Layout, VariantMatchesWindows) {
    SKIP_UNLESS_64_BIT_LAYOUT();
#ifndef _WIN32
    EXPECT_EQ(sizeof(VARIANT), 24u);
    EXPECT_EQ(offsetof(VARIANT, vt), 0u);
    EXPECT_EQ(offsetof(VARIANT, wReserved1), 2u);
    EXPECT_EQ(offsetof(VARIANT, wReserved2), 4u);
    EXPECT_EQ(offsetof(VARIANT, wReserved3), 6u);
    EXPECT_EQ(offsetof(VARIANT, llVal), 8u);
    EXPECT_EQ(offsetof(VARIANT, bstrVal), 8u);
    EXPECT_EQ(offsetof(VARIANT, pdispVal), 8u);
    EXPECT_EQ(offsetof(VARIANT, brecord.pRecInfo), 16u);
#endif
}

TEST(Layout, SafeArrayMatchesWindows) {
    SKIP_UNLESS_64_BIT_LAYOUT();
    EXPECT_EQ(offsetof(SAFEARRAY, cDims), 0u);
    EXPECT_EQ(offsetof(SAFEARRAY, fFeatures), 2u);
    EXPECT_EQ(offsetof(SAFEARRAY, cbElements), 4u);
    EXPECT_EQ(offsetof(SAFEARRAY, cLocks), 8u);
    EXPECT_EQ(offsetof(SAFEARRAY, pvData), 16u);
    EXPECT_EQ(offsetof(SAFEARRAY, rgsabound), 24u);
    EXPECT_EQ(sizeof(SAFEARRAYBOUND), 8u);
    EXPECT_EQ(offsetof(SAFEARRAYBOUND, lLbound), 4u);
}

TEST(Layout, DispatchRecordsAndScalarsMatchWindows) {
    SKIP_UNLESS_64_BIT_LAYOUT();
    EXPECT_EQ(sizeof(GUID), 16u);
    EXPECT_EQ(offsetof(GUID, Data4), 8u);
    EXPECT_EQ(sizeof(DISPPARAMS), 24u);
    EXPECT_EQ(offsetof(DISPPARAMS, cArgs), 16u);
    EXPECT_EQ(offsetof(DISPPARAMS, cNamedArgs), 20u);
    EXPECT_EQ(offsetof(EXCEPINFO, bstrSource), 8u);
    EXPECT_EQ(offsetof(EXCEPINFO, dwHelpContext), 32u);
    EXPECT_EQ(offsetof(EXCEPINFO, pfnDeferredFillIn), 48u);
    EXPECT_EQ(offsetof(EXCEPINFO, scode), 56u);
    EXPECT_EQ(sizeof(CRITICAL_SECTION), 40u);
    EXPECT_EQ(sizeof(LONG), 4u);
    EXPECT_EQ(sizeof(VARIANT_BOOL), 2u);
    EXPECT_EQ(VARIANT_TRUE, -1);
}

TEST(Layout, CHostSeesTheSameLayouts) {
    const std::size_t expected[] = {
        sizeof(VARIANT),       offsetof(VARIANT, bstrVal),  sizeof(SAFEARRAY),
        offsetof(SAFEARRAY, pvData), offsetof(SAFEARRAY, rgsabound), sizeof(DISPPARAMS),
        sizeof(EXCEPINFO),     offsetof(EXCEPINFO, scode),  sizeof(GUID),
        sizeof(CRITICAL_SECTION), sizeof(OLECHAR)};
    ASSERT_EQ(winplat_c_layout_count, std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(winplat_c_layout[i], expected[i]) << "entry " << i;
    }
}

}  // namespace
