// A host's way in on Windows: zentrel.dll loaded at run time, its functions found by their
// plain names with the conventions zentrel.h gives them, and the DLL unloaded and loaded again.
// This executable does not link the library, so the loads and unloads are its own.
#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "zentrel/zentrel.h"

namespace {

template <typename Function>
Function exported(HMODULE dll, const char* name) {
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(dll, name)));
}

using CanUnloadNow = HRESULT(STDAPICALLTYPE*)();
using GetClassObject = HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**);
using ParseSimpleCalc2 = void(ZENTREL_CALL*)(ICalculation*, const char*, int32_t*);
using NextParameter = void(ZENTREL_CALL*)(int32_t, char*, int32_t*, int32_t*);
using FreeSimpleCalc = void(ZENTREL_CALL*)(int32_t);

TEST(DynamicLoad, AHostFindsTheExportsByTheirPlainNamesAndUnloadsCleanly) {
    for (int load = 1; load <= 2; ++load) {
        SCOPED_TRACE(load);
        const HMODULE dll = LoadLibraryA("zentrel.dll");
        ASSERT_NE(dll, nullptr);
        const auto canUnload = exported<CanUnloadNow>(dll, "DllCanUnloadNow");
        const auto getClassObject = exported<GetClassObject>(dll, "DllGetClassObject");
        const auto parse = exported<ParseSimpleCalc2>(dll, "parse_simple_calc2");
        const auto next = exported<NextParameter>(dll, "next_parameter");
        const auto release = exported<FreeSimpleCalc>(dll, "free_simple_calc");
        ASSERT_NE(canUnload, nullptr);
        ASSERT_NE(getClassObject, nullptr);
        ASSERT_NE(parse, nullptr);
        ASSERT_NE(next, nullptr);
        ASSERT_NE(release, nullptr);
        EXPECT_EQ(GetProcAddress(dll, "DllCanUnloadNow@0"), nullptr) << "no decorated names";

        EXPECT_EQ(canUnload(), S_OK);
        void* object = &object;
        EXPECT_EQ(getClassObject(IID_IUnknown, IID_IUnknown, &object), CLASS_E_CLASSNOTAVAILABLE);
        EXPECT_EQ(object, nullptr);

        // Each load starts the handles afresh: a stale count would show a library not unloaded.
        int32_t handle = 0;
        parse(nullptr, "total = 1\n", &handle);
        EXPECT_EQ(handle, 1);
        char name[ZENTREL_NAME_BUFFER_SIZE] = {};
        int32_t length = 0, usage = -1;
        next(handle, name, &length, &usage);
        EXPECT_STREQ(name, "total");
        EXPECT_EQ(usage, ZENTREL_USAGE_OUTPUT);
        release(handle);

        // A thread that ran a script ends while the DLL is loaded: its detach frees what it kept.
        std::thread([parse, release] {
            int32_t own = 0;
            parse(nullptr, "x = 2\n", &own);
            release(own);
        }).join();

        ASSERT_TRUE(FreeLibrary(dll));
        EXPECT_EQ(GetModuleHandleA("zentrel.dll"), nullptr) << "unloaded";
    }
}

}  // namespace
