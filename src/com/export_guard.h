// Exported functions let no C++ exception escape: the body runs under a catch-all, and a
// failure leaves the results the caller has already been given.
#ifndef COM_EXPORT_GUARD_H
#define COM_EXPORT_GUARD_H

// On Windows the module definition file chooses the exports.
#ifdef _WIN32
#define ZENTREL_EXPORT extern "C"
#else
#define ZENTREL_EXPORT extern "C" __attribute__((visibility("default")))
#endif

template <class Body>
void runGuarded(Body&& body) noexcept {
    try {
        body();
    } catch (...) {
    }
}

#endif
