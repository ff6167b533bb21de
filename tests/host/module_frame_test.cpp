// What loading the library does, the client library's start and end, and the COM exports.
#include <gtest/gtest.h>

#include "tessora_api_testing.h"
#include "zentrel/zentrel.h"

// The counts are absolute totals for the process, so this test fails if an earlier one in the same
// process has started or closed the client library.
TEST(ModuleFrame, LoadingStartedTheClientLibraryOnce) {
    const TessoraStandInCounters atLoad = TessoraStandInGetCounters();
    EXPECT_EQ(atLoad.initialize, 1);
    InitDataSourceConnections();
    EXPECT_EQ(TessoraStandInGetCounters().initialize, 1) << "already started";

    CloseDataSourceConnections();
    CloseDataSourceConnections();
    EXPECT_EQ(TessoraStandInGetCounters().shutdown, 1) << "a second close does nothing";

    // A failed start leaves the library stopped, and a later call tries again.
    TessoraStandInFailInitialize(1);
    InitDataSourceConnections();
    TessoraStandInFailInitialize(0);
    // With the failed start leaving nothing to close, shutdown stays at 1.
    CloseDataSourceConnections();
    EXPECT_EQ(TessoraStandInGetCounters().shutdown, 1);
    InitDataSourceConnections();
    // The failed attempt counts too: one at load, one failed, one that succeeded make 3.
    EXPECT_EQ(TessoraStandInGetCounters().initialize, 3);
    CloseDataSourceConnections();
    EXPECT_EQ(TessoraStandInGetCounters().shutdown, 2);
}

TEST(ModuleFrame, RegistersNoClasses) {
    EXPECT_EQ(DllRegisterServer(), S_OK);
    EXPECT_EQ(DllCanUnloadNow(), S_OK);
    const CLSID anyClass = {0x12345678, 0x1234, 0x5678, {1, 2, 3, 4, 5, 6, 7, 8}};
    // Starts non-null, so the null check below proves that the refused call cleared it.
    void* object = &object;
    EXPECT_EQ(DllGetClassObject(anyClass, IID_IUnknown, &object), CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(object, nullptr);
}

TEST(ModuleFrame, NamingModeAppliesToLaterParses) {
    int32_t before = 0, after = 0;
    parse_simple_calc2(nullptr, "A.B = 1", &before);
    // Nothing here switches the mode back, so the first text has to be parsed before this call.
    SetModeKeltrax();
    parse_simple_calc2(nullptr, "A.B = 1", &after);
    char name[ZENTREL_NAME_BUFFER_SIZE];
    int32_t length = 0, usage = 0;
    // Read after the switch, the earlier handle still gives A, so the names were settled at its
    // parse.
    next_parameter(before, name, &length, &usage);
    EXPECT_STREQ(name, "A") << "A.B is a property of A without the naming mode";
    next_parameter(after, name, &length, &usage);
    EXPECT_STREQ(name, "A.B") << "a simple calculation keeps the dots";
    EXPECT_EQ(usage, ZENTREL_USAGE_OUTPUT);
    free_simple_calc(before);
    free_simple_calc(after);
}
