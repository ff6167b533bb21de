// The application framework's DLL support: the application object, module-state switching
// and the class-factory helpers behind the COM exports. On Windows: <afxwin.h>, <afxdisp.h>.
// The library defines no COM classes, so the factory helpers have nothing to do here.
#ifndef PLATFORM_AFX_MODULE_H
#define PLATFORM_AFX_MODULE_H

#include "platform/win_types.h"

struct AFX_MODULE_STATE;

WINPLAT_API AFX_MODULE_STATE* AfxGetStaticModuleState();

// Switches the module state for the lifetime of the guard; the framework's state is a
// no-op on Linux, but every export that switches on Windows declares the guard here too.
class WINPLAT_API AFX_MAINTAIN_STATE2 {
public:
    explicit AFX_MAINTAIN_STATE2(AFX_MODULE_STATE* state) noexcept;
    ~AFX_MAINTAIN_STATE2();
    AFX_MAINTAIN_STATE2(const AFX_MAINTAIN_STATE2&) = delete;
    AFX_MAINTAIN_STATE2& operator=(const AFX_MAINTAIN_STATE2&) = delete;

private:
    AFX_MODULE_STATE* previous_;
};

#define AFX_MANAGE_STATE(state) AFX_MAINTAIN_STATE2 afxManageStateGuard_(state)

class WINPLAT_API CWinApp {
public:
    explicit CWinApp(const char* appName = nullptr) noexcept;
    virtual ~CWinApp();
    CWinApp(const CWinApp&) = delete;
    CWinApp& operator=(const CWinApp&) = delete;

    virtual BOOL InitInstance();
    virtual int ExitInstance();

    const char* m_pszAppName;
};

class WINPLAT_API COleObjectFactory {
public:
    static BOOL RegisterAll();
    static BOOL UpdateRegistryAll(BOOL registering = TRUE);
};

// DllMain's DLL_THREAD_DETACH. A module adds its procedure when it loads and removes it when it
// unloads; while added, the procedure runs on each thread that ends after entering the module,
// before the thread's own storage is freed. On Windows the module's DllMain calls it, for
// every thread. Here a thread counts as entering the module at its first AFX_MANAGE_STATE, as
// the framework makes a thread's module state there. Threads still running when the process
// exits are not notified, as on Windows.
typedef void (*AFX_THREAD_DETACH_PROC)();

extern "C" {
// FALSE when the table of procedures is full; adding a procedure twice adds it once.
WINPLAT_API BOOL AfxAddThreadDetachProc(AFX_THREAD_DETACH_PROC proc);
WINPLAT_API void AfxRemoveThreadDetachProc(AFX_THREAD_DETACH_PROC proc);
WINPLAT_API HRESULT AfxDllCanUnloadNow();
WINPLAT_API HRESULT AfxDllGetClassObject(REFCLSID classId, REFIID iid, void** object);
}

// Runs the application object's InitInstance when the module is loaded and its ExitInstance
// when it is unloaded, as the framework's DllMain does on Windows. Place it in the translation
// unit that defines the application object, after its definition.
#define AFX_DLL_ATTACH(app)                                  \
    namespace {                                              \
    struct AfxDllAttach_ {                                   \
        AfxDllAttach_() { (app).InitInstance(); }            \
        ~AfxDllAttach_() { (app).ExitInstance(); }           \
        AfxDllAttach_(const AfxDllAttach_&) = delete;        \
        AfxDllAttach_& operator=(const AfxDllAttach_&) = delete; \
    } afxDllAttach_;                                         \
    }

#endif
