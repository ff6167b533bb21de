// The process-wide reserved-word table: 512 chains, built once, read-only afterwards.
#include <array>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <new>

#include "frontend/lexer.h"
#include "tessora_api.h"

namespace {

constexpr int32_t kChainCount = 512;
constexpr int32_t kLongestReservedWord = 18;  // QSTATUS_CLAMPED_HI

struct ReservedWord {
    const char* word;
    TokenKind kind;
    ReservedWord* next;
};

ReservedWord* chains[kChainCount];

// A name can only be a reserved word if a reserved word of its length starts with its first
// two characters: most names are turned away here without the upper-case copy and the hash.
// The characters are folded to 1 to 26 for the letters of either case, 27 for the underscore
// and 0 for the rest, which only makes the test pass more often.
constexpr std::array<uint8_t, 256> makePrefixFold() {
    std::array<uint8_t, 256> fold{};
    for (int c = 'A'; c <= 'Z'; ++c) fold[c] = fold[c - 'A' + 'a'] = static_cast<uint8_t>(c - 'A' + 1);
    fold['_'] = 27;
    return fold;
}
constexpr std::array<uint8_t, 256> kPrefixFold = makePrefixFold();
uint32_t lengthsByPrefix[32][32];  // bit n: a reserved word of n characters starts so
static_assert(kLongestReservedWord < 32, "a length is a bit of lengthsByPrefix");

uint32_t& lengthsOf(const char* word) {
    return lengthsByPrefix[kPrefixFold[static_cast<unsigned char>(word[0])]]
                          [kPrefixFold[static_cast<unsigned char>(word[1])]];
}

int32_t shortestReservedWord = kLongestReservedWord;
// Kept apart from the flags written at start-up and by SetModeKeltrax: runs on every core
// read these on each entry.
alignas(64) std::atomic<bool> initPending{false};
alignas(64) std::once_flag initOnce;

int32_t hashWord(const char* word, int32_t length) {
    int32_t hash = static_cast<int32_t>(static_cast<signed char>(word[0])) * 16;
    int32_t sum = 0;
    for (int32_t i = 1; i < length; ++i) sum += static_cast<signed char>(word[i]);
    return (hash ^ sum) & (kChainCount - 1);
}

bool sameWord(const char* word, const char* upper, int32_t length) {
    for (int32_t i = 0; i < length; ++i) {
        if (word[i] != upper[i]) return false;
    }
    return word[length] == '\0';
}

}  // namespace

void initFrontEnd() {
    for (auto& chain : chains) chain = nullptr;
    for (int32_t k = 0; k < kTokenKindCount; ++k) {
        const auto kind = static_cast<TokenKind>(k);
        if (!isReservedWordKind(kind)) continue;
        auto* entry = new (std::nothrow) ReservedWord;
        if (entry == nullptr) {
            std::puts("Failed to allocate hash table");
            continue;
        }
        const char* word = tokenDisplayText(kind);
        int32_t length = 0;
        while (word[length] != '\0') ++length;
        ReservedWord*& chain = chains[hashWord(word, length)];
        *entry = ReservedWord{word, kind, chain};
        chain = entry;
        lengthsOf(word) |= 1u << length;
        if (length < shortestReservedWord) shortestReservedWord = length;
    }
    INISETC();
}

void markFrontEndInitPending() { initPending.store(true); }

bool frontEndInitPending() { return initPending.load(); }

void ensureFrontEndInitialised() {
    std::call_once(initOnce, initFrontEnd);
    // Written once: a store on every run would bounce this cache line between the cores.
    if (initPending.load(std::memory_order_relaxed)) initPending.store(false);
}

TokenKind lookupReservedWord(const char* name, int32_t length) {
    // After a name of one character comes no letter and no underscore (either would have
    // gone on with the name): it folds to 0, as a word's terminating zero does.
    if (length > kLongestReservedWord || length < shortestReservedWord ||
        ((lengthsOf(name) >> length) & 1u) == 0) {
        return Name;
    }
    char upper[kLongestReservedWord + 1];
    for (int32_t i = 0; i < length; ++i) {
        const char c = name[i];
        upper[i] = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    }
    upper[length] = '\0';
    for (const ReservedWord* entry = chains[hashWord(upper, length)]; entry != nullptr;
         entry = entry->next) {
        if (sameWord(entry->word, upper, length)) return entry->kind;
    }
    return Name;
}
