#include "host/kept_scripts.h"

#include <atomic>
#include <cstring>
#include <climits>
#include <new>
#include <vector>

#include "base/thread_pointer.h"
#include "binding/parameter_table.h"
#include "frontend/script_context.h"
#include "interp/code.h"

namespace {

// Enough for the calculations one engine thread runs in turn; a script that holds more than
// the bound is not kept, which bounds the memory each thread holds.
constexpr size_t kKeptScripts = 8;
constexpr size_t kLargestKeptScript = 1 << 20;

struct KeptScript {
    const char* text;  // the context's copy
    size_t length;
    int32_t keltraxMode;
    uint8_t timeShiftCalls;
    ScriptContext* context;
};

bool matches(const KeptScript& kept, const ScriptKey& key, size_t length) {
    return kept.keltraxMode == key.keltraxMode && kept.timeShiftCalls == key.timeShiftCalls &&
           kept.length == length && std::memcmp(kept.text, key.text, length) == 0;
}

// The pool, and the code of a long script, which keeps its own arrays.
size_t heldBytes(const ScriptContext& context) {
    size_t bytes = static_cast<size_t>(context.poolTotal);
    if (const CompiledScript* code = context.compiled) {
        bytes += code->ownedCode.capacity() * sizeof(Instr) + code->ownedBlame.bytes.capacity() +
                 code->ownedBlame.groups.capacity() * sizeof(uint32_t);
    }
    return bytes;
}

void freeContext(ScriptContext* context) {
    releaseContext(*context);
    delete context;
}

// Counted for the tests that check a thread's store is freed.
std::atomic<int32_t> liveStores{0};

// Most recently kept first.
class KeptScriptStore {
public:
    KeptScriptStore() { liveStores.fetch_add(1, std::memory_order_relaxed); }
    ~KeptScriptStore() {
        for (KeptScript& kept : scripts_) freeContext(kept.context);
        liveStores.fetch_sub(1, std::memory_order_relaxed);
    }
    KeptScriptStore(const KeptScriptStore&) = delete;
    KeptScriptStore& operator=(const KeptScriptStore&) = delete;

    ScriptContext* take(const ScriptKey& key) {
        const size_t length = std::strlen(key.text);
        for (size_t i = 0; i < scripts_.size(); ++i) {
            if (!matches(scripts_[i], key, length)) continue;
            ScriptContext* context = scripts_[i].context;
            scripts_.erase(scripts_.begin() + static_cast<std::ptrdiff_t>(i));
            return context;
        }
        return nullptr;
    }

    // May throw, with the context still the caller's.
    void keep(ScriptContext* context, const ScriptKey& key) {
        const size_t length = std::strlen(key.text);
        if (length >= static_cast<size_t>(INT32_MAX)) throw std::bad_alloc();
        // Into the pool, once: a script taken and kept again is kept under the same text.
        if (context->keptText == nullptr) {
            context->keptText = poolCopyText(key.text, static_cast<int32_t>(length), *context);
        }
        const KeptScript kept{context->keptText, length, key.keltraxMode, key.timeShiftCalls,
                              context};
        if (scripts_.size() == kKeptScripts) {
            releaseKeptScript(scripts_.back().context);
            scripts_.pop_back();
        }
        scripts_.insert(scripts_.begin(), kept);
    }

private:
    std::vector<KeptScript> scripts_;
};

// Plain pointers: nothing runs when the thread's storage goes. The module frame frees what they
// point to (releaseKeptScriptStore).
using ThreadStore = ThreadPointer<KeptScriptStore>;
using RecycledContext = ThreadPointer<ScriptContext>;

// May throw std::bad_alloc.
KeptScriptStore& storeOfThisThread() {
    if (ThreadStore::get() == nullptr) ThreadStore::set(new KeptScriptStore);
    return *ThreadStore::get();
}

}  // namespace

ScriptContext* takeKeptScript(const ScriptKey& key) {
    KeptScriptStore* const store = ThreadStore::get();
    if (key.text == nullptr || store == nullptr) return nullptr;
    return store->take(key);
}

void keepScript(ScriptContext* context, const ScriptKey& key) {
    // A script whose formula calls were bound without a host has them unresolved: the next
    // run, with a host, must bind them.
    const bool unresolvedCalls = context->callsFormulas != 0 && context->transcript == nullptr;
    if (key.text == nullptr || unresolvedCalls ||
        (context->root == nullptr && context->compiled == nullptr) ||
        heldBytes(*context) > kLargestKeptScript) {
        return releaseKeptScript(context);
    }
    resetParameters(context->parameters);
    // Before the keep, whose copy of the text into the pool then reports to no host if it
    // runs out.
    context->host = nullptr;
    context->text = nullptr;
    try {
        storeOfThisThread().keep(context, key);
    } catch (...) {
        releaseKeptScript(context);
    }
}

ScriptContext* newScriptContext() {
    ScriptContext* context = RecycledContext::get();
    if (context != nullptr) {
        RecycledContext::set(nullptr);
        return context;
    }
    context = new ScriptContext;
    initContext(*context);
    return context;
}

void releaseKeptScript(ScriptContext* context) {
    if (RecycledContext::get() == nullptr) {
        recycleContext(*context);
        RecycledContext::set(context);
        return;
    }
    freeContext(context);
}

void releaseKeptScriptStore() {
    KeptScriptStore* store = ThreadStore::get();
    ThreadStore::set(nullptr);
    delete store;
    ScriptContext* recycled = RecycledContext::get();
    RecycledContext::set(nullptr);
    if (recycled != nullptr) freeContext(recycled);
}

int32_t liveKeptScriptStores() { return liveStores.load(std::memory_order_relaxed); }
