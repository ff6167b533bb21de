#include "platform/afx_module.h"

// The framework keeps per-module data (resources, the application object) here on Windows.
// Nothing needs it on Linux, but the state is a real object so that the guards switch between
// real addresses.
struct AFX_MODULE_STATE {
    const char* moduleName;
};

namespace {

AFX_MODULE_STATE staticModuleState{"winplat"};

// Per thread, as on Windows: a guard on one thread must not change another thread's state.
thread_local AFX_MODULE_STATE* currentModuleState = &staticModuleState;

}  // namespace

AFX_MODULE_STATE* AfxGetStaticModuleState() {
    return &staticModuleState;
}

AFX_MAINTAIN_STATE2::AFX_MAINTAIN_STATE2(AFX_MODULE_STATE* state) noexcept
    : previous_(currentModuleState) {
    currentModuleState = state;
}

AFX_MAINTAIN_STATE2::~AFX_MAINTAIN_STATE2() {
    currentModuleState = previous_;
}

CWinApp::CWinApp(const char* appName) noexcept : m_pszAppName(appName) {}

CWinApp::~CWinApp() = default;

BOOL CWinApp::InitInstance() {
    return TRUE;
}

int CWinApp::ExitInstance() {
    return 0;
}

// The library defines no COM classes, so there is no factory to register.
BOOL COleObjectFactory::RegisterAll() {
    return TRUE;
}

BOOL COleObjectFactory::UpdateRegistryAll(BOOL /*registering*/) {
    return TRUE;
}

// No framework object is ever created, so none can be alive to keep the module loaded.
HRESULT AfxDllCanUnloadNow() {
    return S_OK;
}

HRESULT AfxDllGetClassObject(REFCLSID /*classId*/, REFIID /*iid*/, void** object) {
    if (object != nullptr) {
        *object = nullptr;
    }
    return CLASS_E_CLASSNOTAVAILABLE;
}
