#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <thread>

#include "platform/afx_module.h"
#include "platform/win_types.h"

namespace {

TEST(Guid, InterfaceIdsHaveTheirRegisteredValues) {
    const GUID unknown = {0x00000000u, 0x0000u, 0x0000u, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
    const GUID dispatch = {0x00020400u, 0x0000u, 0x0000u, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
    const GUID null = {};
    EXPECT_EQ(std::memcmp(&IID_IUnknown, &unknown, sizeof(GUID)), 0);
    EXPECT_EQ(std::memcmp(&IID_IDispatch, &dispatch, sizeof(GUID)), 0);
    EXPECT_EQ(std::memcmp(&IID_NULL, &null, sizeof(GUID)), 0);
}

TEST(Guid, EqualityComparesEveryByte) {
    EXPECT_TRUE(IsEqualGUID(IID_IDispatch, IID_IDispatch));
    const GUID copy = IID_IDispatch;
    EXPECT_TRUE(IsEqualGUID(IID_IDispatch, copy));
    EXPECT_FALSE(IsEqualGUID(IID_IUnknown, IID_IDispatch));
    for (std::size_t byte = 0; byte < sizeof(GUID); ++byte) {
        SCOPED_TRACE(byte);
        GUID changed = IID_IDispatch;
        reinterpret_cast<unsigned char*>(&changed)[byte] ^= 0x01;
        EXPECT_FALSE(IsEqualGUID(IID_IDispatch, changed));
        EXPECT_FALSE(IsEqualGUID(changed, IID_IDispatch));
    }
}

TEST(AfxModule, NoClassObjectIsAvailableAndTheModuleCanUnload) {
    void* object = &object;
    EXPECT_EQ(AfxDllGetClassObject(IID_NULL, IID_IUnknown, &object), CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(AfxDllGetClassObject(IID_NULL, IID_IUnknown, nullptr), CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(AfxDllCanUnloadNow(), S_OK);
}

// An application object as the library declares one: derived, linked against the exported
// base class and attached at load time.
class AttachedApp : public CWinApp {
public:
    AttachedApp() noexcept : CWinApp("attached") {}
    BOOL InitInstance() override {
        ++initialised;
        return CWinApp::InitInstance();
    }
    int initialised = 0;
};

AttachedApp attachedApp;
AFX_DLL_ATTACH(attachedApp)

TEST(AfxModule, AttachRunsTheApplicationsInitInstanceAtLoad) {
    EXPECT_EQ(attachedApp.initialised, 1);
    EXPECT_STREQ(attachedApp.m_pszAppName, "attached");
    EXPECT_TRUE(attachedApp.CWinApp::InitInstance());
    EXPECT_EQ(attachedApp.ExitInstance(), 0);
}

// What the thread-detach procedures saw: how often each ran, and the ending thread's own
// thread-local value, which shows the call came on that thread with its storage still there.
// On Windows the value is in a slot of the system's thread-local storage: a std::thread's
// emulated thread_local storage is gone before the detach (base/thread_pointer.h).
std::atomic<int> firstCalls{0};
std::atomic<int> secondCalls{0};
std::atomic<int> valueSeen{0};
#ifdef _WIN32
const DWORD valueSlot = TlsAlloc();
void setThreadValue(int value) {
    TlsSetValue(valueSlot, reinterpret_cast<void*>(static_cast<intptr_t>(value)));
}
int threadValue() { return static_cast<int>(reinterpret_cast<intptr_t>(TlsGetValue(valueSlot))); }
#else
thread_local int threadValueHeld = 0;
void setThreadValue(int value) { threadValueHeld = value; }
int threadValue() { return threadValueHeld; }
#endif

void firstProc() {
    ++firstCalls;
    valueSeen = threadValue();
}

void secondProc() { ++secondCalls; }

// Runs a thread that sets its value, enters the module (or not) twice, and ends.
void runThread(bool enters) {
    firstCalls = 0;
    secondCalls = 0;
    valueSeen = 0;
    std::thread([enters] {
        setThreadValue(7);
        for (int i = 0; enters && i < 2; ++i) AFX_MANAGE_STATE(AfxGetStaticModuleState());
    }).join();
}

TEST(AfxModule, ThreadDetachRunsTheAddedProceduresOnEachEndingThreadThatEntered) {
    EXPECT_FALSE(AfxAddThreadDetachProc(nullptr));
    ASSERT_TRUE(AfxAddThreadDetachProc(&firstProc));
    ASSERT_TRUE(AfxAddThreadDetachProc(&firstProc));  // once, all the same
    ASSERT_TRUE(AfxAddThreadDetachProc(&secondProc));
    runThread(true);
    EXPECT_EQ(firstCalls, 1);
    EXPECT_EQ(secondCalls, 1);
    EXPECT_EQ(valueSeen, 7);

    runThread(false);
#ifdef _WIN32
    EXPECT_EQ(firstCalls, 1) << "the loader tells every module of every ending thread";
#else
    EXPECT_EQ(firstCalls, 0) << "a thread that never entered the module is not its concern";
#endif

    AfxRemoveThreadDetachProc(&firstProc);
    runThread(true);
    EXPECT_EQ(firstCalls, 0) << "removed";
    EXPECT_EQ(secondCalls, 1);
    AfxRemoveThreadDetachProc(&secondProc);
    runThread(true);
    EXPECT_EQ(secondCalls, 0);
}

}  // namespace
