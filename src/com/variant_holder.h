// Owners of the COM values the library takes from hosts and objects, freed on every path.
#ifndef COM_VARIANT_HOLDER_H
#define COM_VARIANT_HOLDER_H

#include "platform/ole_auto.h"

// Clears the VARIANT on every path.
class VariantHolder {
public:
    VariantHolder() { VariantInit(&value_); }
    ~VariantHolder() { VariantClear(&value_); }
    VariantHolder(const VariantHolder&) = delete;
    VariantHolder& operator=(const VariantHolder&) = delete;
    VARIANT& get() { return value_; }

private:
    VARIANT value_;
};

// Releases one interface reference on every path.
template <class Interface>
class ReleaseOnExit {
public:
    ReleaseOnExit() = default;
    explicit ReleaseOnExit(Interface* held) : held_(held) {}
    // An object that throws out of its Release is not trusted further: the reference goes.
    ~ReleaseOnExit() {
        if (held_ == nullptr) return;
        try {
            held_->Release();
        } catch (...) {
        }
    }
    ReleaseOnExit(const ReleaseOnExit&) = delete;
    ReleaseOnExit& operator=(const ReleaseOnExit&) = delete;
    Interface* get() const { return held_; }
    Interface** out() { return &held_; }  // for calls that hand a reference back

private:
    Interface* held_ = nullptr;
};

#endif
