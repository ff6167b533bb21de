// The process-wide reserved-word table, built once, read-only afterwards: the words by their
// first two characters.
#include <array>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <new>

#include "frontend/lexer.h"
#include "tessora_api.h"

namespace {

constexpr int32_t kLongestReservedWord = 18;  // QSTATUS_CLAMPED_HI

struct ReservedWord {
    const char* word;  // upper case
    TokenKind kind;
    int32_t length;
    ReservedWord* nextOfPrefix;  // the next word that starts with the same two characters
};

// A name can only be a reserved word if a reserved word of its length starts with its first
// two characters: most names are turned away here, before any comparison.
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
// The words that start with each two characters, the few a name that passes the lengths is
// compared with.
ReservedWord* wordsByPrefix[32][32];

uint32_t& lengthsOf(const char* word) {
    return lengthsByPrefix[kPrefixFold[static_cast<unsigned char>(word[0])]]
                          [kPrefixFold[static_cast<unsigned char>(word[1])]];
}

ReservedWord*& wordsOf(const char* word) {
    return wordsByPrefix[kPrefixFold[static_cast<unsigned char>(word[0])]]
                        [kPrefixFold[static_cast<unsigned char>(word[1])]];
}

int32_t shortestReservedWord = kLongestReservedWord;
// Kept apart from the flags written at start-up and by SetModeKeltrax: runs on every core
// read these on each entry.
alignas(64) std::atomic<bool> initPending{false};
alignas(64) std::once_flag initOnce;

// word is upper case; name's letters match in either case.
bool sameWordAnyCase(const char* word, const char* name, int32_t length) {
    for (int32_t i = 0; i < length; ++i) {
        const char c = name[i];
        if (((c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c) != word[i]) {
            return false;
        }
    }
    return true;
}

}  // namespace

void initFrontEnd() {
    for (auto& row : wordsByPrefix) {
        for (auto& words : row) words = nullptr;
    }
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
        ReservedWord*& ofPrefix = wordsOf(word);
        *entry = ReservedWord{word, kind, length, ofPrefix};
        ofPrefix = entry;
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
    for (const ReservedWord* entry = wordsOf(name); entry != nullptr;
         entry = entry->nextOfPrefix) {
        if (entry->length == length && sameWordAnyCase(entry->word, name, length)) {
            return entry->kind;
        }
    }
    return Name;
}
