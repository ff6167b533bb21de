#include "platform/afx_module.h"

#ifndef _WIN32
#include <pthread.h>
#endif

#include <array>
#include <mutex>

// The framework keeps per-module data (resources, the application object) here on Windows.
// Nothing needs it on Linux, but the state is a real object so that the guards switch between
// real addresses.
struct AFX_MODULE_STATE {
    const char* moduleName;
};

namespace {

AFX_MODULE_STATE staticModuleState{"winplat"};

// Per thread, as on Windows: a guard on one thread must not change another thread's state.
// With whether the thread's detach is watched yet, in one object: every guard reads both, and
// each thread-local object costs a lookup in a shared library.
struct ThreadModuleState {
    AFX_MODULE_STATE* current = &staticModuleState;
    bool detachWatched = false;  // the key's destructor runs only for threads with a value
};
thread_local ThreadModuleState threadModuleState;

// The thread-detach procedures of the loaded modules. A fixed table, so that a thread's end
// never allocates.
constexpr size_t kDetachProcs = 16;
std::mutex detachProcsLock;
std::array<AFX_THREAD_DETACH_PROC, kDetachProcs> detachProcs{};

void runThreadDetachProcs() noexcept {
    std::array<AFX_THREAD_DETACH_PROC, kDetachProcs> procs;
    {
        const std::lock_guard<std::mutex> hold(detachProcsLock);
        procs = detachProcs;
    }
    for (AFX_THREAD_DETACH_PROC proc : procs) {
        if (proc != nullptr) proc();
    }
}

#ifdef _WIN32

// The loader's thread detach, for an executable as for a DLL: a TLS callback of the module the
// framework's support is linked into. Its section sorts before the one of winpthread's, whose
// callback frees the thread's emulated thread-local storage, so a procedure still finds it on
// threads the system started. (Threads that winpthread started free that storage when their
// function returns, before any detach.)
void NTAPI onTlsCallback(PVOID /*module*/, DWORD reason, PVOID /*reserved*/) {
    if (reason == DLL_THREAD_DETACH) runThreadDetachProcs();
}

// Every thread is watched: the loader calls every module for every thread.
void watchThreadDetach(ThreadModuleState& /*thread*/) noexcept {}

}  // namespace

extern "C" __attribute__((section(".CRT$XLE"), used))
const PIMAGE_TLS_CALLBACK winplatThreadDetachCallback = &onTlsCallback;

namespace {

#else

// Runs from the thread-specific value's destructor: after the thread's C++ thread-local
// objects are destroyed, before its thread-local storage is freed.
void notifyThreadDetach(void* /*value*/) {
    runThreadDetachProcs();
}

// Never deleted: a thread may end at any time while the process runs.
pthread_key_t detachKey() {
    static const pthread_key_t key = [] {
        pthread_key_t made{};
        pthread_key_create(&made, &notifyThreadDetach);
        return made;
    }();
    return key;
}

void watchThreadDetach(ThreadModuleState& thread) noexcept {
    if (thread.detachWatched) return;
    thread.detachWatched = true;
    static char marker;
    pthread_setspecific(detachKey(), &marker);
}

#endif

}  // namespace

BOOL AfxAddThreadDetachProc(AFX_THREAD_DETACH_PROC proc) {
    if (proc == nullptr) return FALSE;
    const std::lock_guard<std::mutex> hold(detachProcsLock);
    AFX_THREAD_DETACH_PROC* free = nullptr;
    for (AFX_THREAD_DETACH_PROC& slot : detachProcs) {
        if (slot == proc) return TRUE;
        if (slot == nullptr && free == nullptr) free = &slot;
    }
    if (free == nullptr) return FALSE;
    *free = proc;
    return TRUE;
}

void AfxRemoveThreadDetachProc(AFX_THREAD_DETACH_PROC proc) {
    const std::lock_guard<std::mutex> hold(detachProcsLock);
    for (AFX_THREAD_DETACH_PROC& slot : detachProcs) {
        if (slot == proc) slot = nullptr;
    }
}

AFX_MODULE_STATE* AfxGetStaticModuleState() {
    return &staticModuleState;
}

AFX_MAINTAIN_STATE2::AFX_MAINTAIN_STATE2(AFX_MODULE_STATE* state) noexcept {
    ThreadModuleState& thread = threadModuleState;
    previous_ = thread.current;
    thread.current = state;
    watchThreadDetach(thread);
}

AFX_MAINTAIN_STATE2::~AFX_MAINTAIN_STATE2() {
    threadModuleState.current = previous_;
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
