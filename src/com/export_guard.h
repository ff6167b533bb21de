// Exported functions let no C++ exception escape: the body runs under a catch-all, and a
// failure leaves the results the caller has already been given.
#ifndef COM_EXPORT_GUARD_H
#define COM_EXPORT_GUARD_H

#define ZENTREL_EXPORT extern "C" __attribute__((visibility("default")))

template <class Body>
void runGuarded(Body&& body) noexcept {
    try {
        body();
    } catch (...) {
    }
}

#endif
