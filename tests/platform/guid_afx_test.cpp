#include <gtest/gtest.h>

#include <cstring>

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

}  // namespace
