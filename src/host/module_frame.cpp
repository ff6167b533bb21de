// The library's application object, what loading and unloading do, and the process-wide
// exports: the COM server trio and the naming mode.
#include "catalogue/connections.h"
#include "frontend/lexer.h"
#include "frontend/script_context.h"
#include "com/export_guard.h"
#include "host/handle_map.h"
#include "host/kept_scripts.h"
#include "platform/afx_module.h"
#include "zentrel/zentrel.h"

namespace {

class CZentrelApp : public CWinApp {
public:
    CZentrelApp() noexcept : CWinApp(nullptr) {}

    BOOL InitInstance() override {
        COleObjectFactory::RegisterAll();
        markFrontEndInitPending();
        createHandleMapLock();
        InitDataSourceConnections();
        // A thread's kept-script store goes with the thread, from DllMain's thread detach.
        AfxAddThreadDetachProc(&releaseKeptScriptStore);
        return TRUE;
    }

    int ExitInstance() override {
        AfxRemoveThreadDetachProc(&releaseKeptScriptStore);
        // The unloading thread gets no thread detach for its store.
        releaseKeptScriptStore();
        deleteHandleMapLock();
        return CWinApp::ExitInstance();
    }
};

CZentrelApp theApp;

}  // namespace

AFX_DLL_ATTACH(theApp)

ZENTREL_EXPORT void SetModeKeltrax(void) { setDefaultKeltraxMode(); }

ZENTREL_EXPORT HRESULT DllCanUnloadNow(void) {
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    return AfxDllCanUnloadNow();
}

ZENTREL_EXPORT HRESULT DllGetClassObject(REFCLSID classId, REFIID iid, void** object) {
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    return AfxDllGetClassObject(classId, iid, object);
}

ZENTREL_EXPORT HRESULT DllRegisterServer(void) {
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    COleObjectFactory::UpdateRegistryAll(TRUE);
    return S_OK;
}
