/*
 * Holds a short per-thread list of script contexts so that a later run can take one back instead
 * of building it. takePrepared moves a match out of the list to the caller, who hands it back
 * through keepPrepared or frees it through releasePrepared. The list owns what it holds: eviction
 * and its destructor release those contexts.
 */
#include "host/prepared_scripts.h"

#include <cstring>
#include <string>
#include <vector>

#include "binding/parameter_table.h"
#include "frontend/script_context.h"

namespace {

// Enough for the calculations one engine thread runs in turn; a script whose pool has grown
// past the bound is not kept, which bounds the memory each thread holds.
constexpr size_t kKeptScripts = 8;
constexpr int32_t kLargestKeptPool = 1 << 20;

struct KeptScript {
    std::string text;
    int32_t keltraxMode;
    uint8_t timeShiftCalls;
    ScriptContext* context;
};

// Lengths are compared before memcmp runs, which keeps it inside both texts.
bool matches(const KeptScript& kept, const ScriptKey& key, size_t length) {
    return kept.keltraxMode == key.keltraxMode && kept.timeShiftCalls == key.timeShiftCalls &&
           kept.text.size() == length && std::memcmp(kept.text.data(), key.text, length) == 0;
}

// Most recently kept first.
class Store {
public:
    Store() = default;
    ~Store() {
        for (KeptScript& kept : scripts_) releasePrepared(kept.context);
    }
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    ScriptContext* take(const ScriptKey& key) {
        const size_t length = std::strlen(key.text);
        for (size_t i = 0; i < scripts_.size(); ++i) {
            if (!matches(scripts_[i], key, length)) continue;
            ScriptContext* context = scripts_[i].context;
            // Once out of the list, the context can't be found by a second take or freed by an
            // eviction while it is in use.
            scripts_.erase(scripts_.begin() + static_cast<std::ptrdiff_t>(i));
            return context;
        }
        return nullptr;
    }

    // May throw std::bad_alloc, with the context still the caller's.
    void keep(ScriptContext* context, const ScriptKey& key) {
        // Copies the text before anything is evicted, so a failed copy leaves the list as it was.
        KeptScript kept{key.text, key.keltraxMode, key.timeShiftCalls, context};
        // With eight entries held, the one kept longest ago is released, so a ninth keep leaves
        // eight.
        if (scripts_.size() == kKeptScripts) {
            releasePrepared(scripts_.back().context);
            scripts_.pop_back();
        }
        scripts_.insert(scripts_.begin(), std::move(kept));
    }

private:
    std::vector<KeptScript> scripts_;
};

Store& store() {
    thread_local Store scripts;
    return scripts;
}

}  // namespace

ScriptContext* takePrepared(const ScriptKey& key) {
    if (key.text == nullptr) return nullptr;
    return store().take(key);
}

void keepPrepared(ScriptContext* context, const ScriptKey& key) {
    // A pool of exactly 1 << 20 still passes; only a larger one is refused.
    if (key.text == nullptr || context->callsFormulas != 0 || context->root == nullptr ||
        context->poolTotal > kLargestKeptPool) {
        return releasePrepared(context);
    }
    resetParameters(context->parameters);
    context->host = nullptr;
    context->text = nullptr;
    try {
        store().keep(context, key);
    } catch (...) {
        // A throw from keep means the list did not take the context, so this is its one release.
        releasePrepared(context);
    }
}

void releasePrepared(ScriptContext* context) {
    releaseContext(*context);
    delete context;
}
