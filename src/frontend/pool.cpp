// The node pool: nodes, token texts and numbers are carved from blocks of at least 2,048
// bytes and never freed one by one; the whole pool goes at once.
#include <cstring>
#include <new>
#include <utility>

#include "frontend/script_context.h"

namespace {

constexpr int32_t kMinimumBlock = 2048;
constexpr int32_t kHeaderSize = 8;  // first word links to the previous block
// Spares enough for the pool of an ordinary script; a recycled context holds no more.
constexpr int32_t kSpareBlocks = 8;

struct BlockHeader {
    void* previous;
};
static_assert(sizeof(BlockHeader) <= kHeaderSize);

void*& previousOf(void* block) { return static_cast<BlockHeader*>(block)->previous; }

void freeBlocks(void* block) {
    while (block != nullptr) {
        void* previous = previousOf(block);
        ::operator delete(block);
        block = previous;
    }
}

// A spare serves any block of the least size; null when the heap is exhausted.
char* newBlock(ScriptContext& context, int32_t usable) {
    if (usable == kMinimumBlock && context.poolSpare != nullptr) {
        void* spare = context.poolSpare;
        context.poolSpare = previousOf(spare);
        return static_cast<char*>(spare);
    }
    // Through operator new, as every other allocation of the library, so that a replacement of
    // it sees them all.
    return static_cast<char*>(::operator new(static_cast<size_t>(usable) + kHeaderSize,
                                             std::nothrow));
}

int32_t countBlocks(void* block) {
    int32_t count = 0;
    for (; block != nullptr; block = previousOf(block)) ++count;
    return count;
}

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
    char* block = newBlock(context, usable);
    if (block == nullptr) raiseScriptError(MemoryFull, context, 0, "", "");
    previousOf(block) = context.poolBlocks;
    context.poolBlocks = block;
    context.poolTotal += usable;
    char* result = block + kHeaderSize;
    context.poolCursor = result + size;
    context.poolRemaining = usable - size;
    return result;
}

void poolRewind(ScriptContext& context) {
    void* blocks = context.poolBlocks;
    const int32_t count = countBlocks(blocks);
    // Every block has at least the least size: the total is count times it only when each
    // block has just that size.
    const bool leastSizeOnly = context.poolTotal == count * kMinimumBlock;
    if (blocks != nullptr && leastSizeOnly &&
        count + countBlocks(context.poolSpare) <= kSpareBlocks) {
        void* oldest = blocks;
        while (previousOf(oldest) != nullptr) oldest = previousOf(oldest);
        previousOf(oldest) = context.poolSpare;
        context.poolSpare = blocks;
    } else {
        freeBlocks(blocks);
    }
    context.poolBlocks = nullptr;
    context.poolCursor = nullptr;
    context.poolRemaining = 0;
    context.poolTotal = 0;
}

void swapPool(ScriptContext& context, TreeArena& arena) {
    std::swap(context.poolBlocks, arena.blocks);
    std::swap(context.poolCursor, arena.cursor);
    std::swap(context.poolRemaining, arena.remaining);
    std::swap(context.poolTotal, arena.total);
}

void emptyArena(TreeArena& arena) {
    void* newest = arena.blocks;
    if (newest == nullptr) return;
    freeBlocks(previousOf(newest));
    previousOf(newest) = nullptr;
    char* start = static_cast<char*>(newest) + kHeaderSize;
    arena.remaining += static_cast<int32_t>(arena.cursor - start);
    arena.cursor = start;
    arena.total = arena.remaining;
}

void keepArena(ScriptContext& context, TreeArena& arena) {
    void* blocks = arena.blocks;
    if (blocks == nullptr) return;
    void* oldest = blocks;
    while (previousOf(oldest) != nullptr) oldest = previousOf(oldest);
    // Just beneath the pool's newest block, which stays the one it carves from.
    if (context.poolBlocks == nullptr) {
        context.poolBlocks = blocks;
        context.poolCursor = arena.cursor;
        context.poolRemaining = arena.remaining;
    } else {
        previousOf(oldest) = previousOf(context.poolBlocks);
        previousOf(context.poolBlocks) = blocks;
    }
    context.poolTotal += arena.total;
    arena = TreeArena{};
}

void freeArena(TreeArena& arena) {
    freeBlocks(arena.blocks);
    arena = TreeArena{};
}

void poolRelease(ScriptContext& context) {
    freeBlocks(context.poolBlocks);
    freeBlocks(context.poolSpare);
    context.poolBlocks = nullptr;
    context.poolSpare = nullptr;
    context.poolCursor = nullptr;
    context.poolRemaining = 0;
    context.poolTotal = 0;
}
