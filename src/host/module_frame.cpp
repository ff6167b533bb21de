// The library's application object, what loading and unloading do, and the process-wide
// exports: the COM server trio and the naming mode.
#include "binding/binder.h"
#include "catalogue/connections.h"
#include "com/bstr_text.h"
#include "frontend/lexer.h"
#include "frontend/script_context.h"
#include "com/export_guard.h"
#include "host/handle_map.h"
#include "host/kept_scripts.h"
#include "host/run_entry.h"
#include "interp/code.h"
#include "interp/formula_calls.h"
#include "platform/afx_module.h"
#include "zentrel/zentrel.h"

namespace {

void (*const kThreadReleases[])() = {&releaseKeptScriptStore, &releaseBinderLists,
                                     &releaseCompileLists, &releaseNameRequests,
                                     &releaseFormulaCallLists, &releaseOutputTexts};

class CZentrelApp : public CWinApp {
public:
    CZentrelApp() noexcept : CWinApp(nullptr) {}

    BOOL InitInstance() override {
        COleObjectFactory::RegisterAll();
        markFrontEndInitPending();
        createHandleMapLock();
        InitDataSourceConnections();
        // What a thread keeps (its kept-script store, the working lists of binding and
        // compiling) goes with the thread, from DllMain's thread detach.
        for (auto release : kThreadReleases) AfxAddThreadDetachProc(release);
        return TRUE;
    }

    int ExitInstance() override {
        for (auto release : kThreadReleases) AfxRemoveThreadDetachProc(release);
        // The unloading thread gets no thread detach.
        for (auto release : kThreadReleases) release();
        deleteHandleMapLock();
        return CWinApp::ExitInstance();
    }
};

CZentrelApp theApp;

}  // namespace

AFX_DLL_ATTACH(theApp)

ZENTREL_EXPORT void SetModeKeltrax(void) { setDefaultKeltraxMode(); }

ZENTREL_EXPORT HRESULT STDAPICALLTYPE DllCanUnloadNow(void) {
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    return AfxDllCanUnloadNow();
}

ZENTREL_EXPORT HRESULT STDAPICALLTYPE DllGetClassObject(REFCLSID classId, REFIID iid,
                                                       void** object) {
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    return AfxDllGetClassObject(classId, iid, object);
}

ZENTREL_EXPORT HRESULT STDAPICALLTYPE DllRegisterServer(void) {
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    COleObjectFactory::UpdateRegistryAll(TRUE);
    return S_OK;
}
