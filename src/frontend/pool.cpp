// The node pool: nodes, token texts and numbers are carved from blocks of at least 2,048
// bytes and never freed one by one; the whole pool goes at once.
#include <cstdlib>
#include <cstring>
#include <new>

#include "frontend/script_context.h"

namespace {

constexpr int32_t kMinimumBlock = 2048;
constexpr int32_t kHeaderSize = 8;  // first word links to the previous block

struct BlockHeader {
    void* previous;
};
static_assert(sizeof(BlockHeader) <= kHeaderSize);

}  // namespace

void* poolAllocBlock(int32_t size, ScriptContext& context) {
    if (size < 0 || size > INT32_MAX - 7) raiseScriptError(MemoryFull, context, 0, "", "");
    size = (size + 7) & ~7;
    if (context.poolBlocks != nullptr && size <= context.poolRemaining) {
        char* result = context.poolCursor;
        context.poolCursor += size;
        context.poolRemaining -= size;
        return result;
    }
    const int32_t usable = size > kMinimumBlock ? size : kMinimumBlock;
    if (context.poolTotal > INT32_MAX - usable) raiseScriptError(MemoryFull, context, 0, "", "");
    auto* block = static_cast<char*>(std::malloc(static_cast<size_t>(usable) + kHeaderSize));
    if (block == nullptr) raiseScriptError(MemoryFull, context, 0, "", "");
    reinterpret_cast<BlockHeader*>(block)->previous = context.poolBlocks;
    context.poolBlocks = block;
    context.poolTotal += usable;
    char* result = block + kHeaderSize;
    context.poolCursor = result + size;
    context.poolRemaining = usable - size;
    return result;
}

void poolRelease(ScriptContext& context) {
    void* block = context.poolBlocks;
    while (block != nullptr) {
        void* previous = static_cast<BlockHeader*>(block)->previous;
        std::free(block);
        block = previous;
    }
    context.poolBlocks = nullptr;
    context.poolCursor = nullptr;
    context.poolRemaining = 0;
    context.poolTotal = 0;
}
