// A pointer each thread has of its own, null until the thread sets it; Tag tells apart pointers
// of one type. On Windows it is a slot of the system's thread-local storage, not a
// thread_local: mingw-w64's thread_local is emulated, and a thread that winpthread started
// (std::thread) frees that storage when its function returns, before DllMain's thread detach,
// where the module frame frees what the pointers point to. The system's slots last until the
// thread is gone.
#ifndef BASE_THREAD_POINTER_H
#define BASE_THREAD_POINTER_H

#ifdef _WIN32
#include "platform/win_types.h"
#endif

template <typename T, typename Tag = T>
class ThreadPointer {
public:
#ifdef _WIN32
    static T* get() noexcept { return static_cast<T*>(TlsGetValue(slot())); }
    static void set(T* value) noexcept { TlsSetValue(slot(), value); }

private:
    // Never freed: a thread may end, and its detach read the slot, while the module unloads.
    static DWORD slot() noexcept {
        static const DWORD index = TlsAlloc();
        return index;
    }
#else
    static T* get() noexcept { return value; }
    static void set(T* pointer) noexcept { value = pointer; }

private:
    static inline thread_local T* value = nullptr;
#endif
};

#endif
