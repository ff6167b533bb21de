// The packed blame of compiled code (code.h, BlameTable): variable-length numbers of seven
// bits a byte, the high bit marking that more follow, signed ones zigzag-folded.
#include "interp/code.h"

namespace {

uint8_t* putNumber(uint8_t* p, uint64_t number) {
    while (number >= 0x80) {
        *p++ = static_cast<uint8_t>(number | 0x80);
        number >>= 7;
    }
    *p++ = static_cast<uint8_t>(number);
    return p;
}

constexpr size_t kLongestBlame = 15;  // numbers of 33, 32 and 32 bits: 5 bytes each

uint64_t getNumber(const uint8_t*& p) {
    uint64_t number = 0;
    for (int shift = 0;; shift += 7) {
        const uint8_t byte = *p++;
        number |= static_cast<uint64_t>(byte & 0x7F) << shift;
        if ((byte & 0x80) == 0) return number;
    }
}

uint32_t fold(int32_t difference) {
    const auto bits = static_cast<uint32_t>(difference);
    return (bits << 1) ^ (difference < 0 ? 0xFFFFFFFFu : 0u);
}

int32_t unfold(uint32_t number) {
    return static_cast<int32_t>((number >> 1) ^ (0u - (number & 1)));
}

// A second or third position: 0 for none, else its difference from the first, folded, plus 1.
uint32_t other(int32_t position, int32_t first) {
    return position == 0 ? 0 : fold(static_cast<int32_t>(static_cast<uint32_t>(position) -
                                                         static_cast<uint32_t>(first))) + 1;
}

int32_t otherFrom(uint32_t number, int32_t first) {
    if (number == 0) return 0;
    return static_cast<int32_t>(static_cast<uint32_t>(first) +
                                static_cast<uint32_t>(unfold(number - 1)));
}

int32_t difference(int32_t position, int32_t previous) {
    return static_cast<int32_t>(static_cast<uint32_t>(position) - static_cast<uint32_t>(previous));
}

}  // namespace

void BlameWriter::add(const Blame& blame) {
    if (count % kBlameGroup == 0) {
        groups.push_back(static_cast<uint32_t>(bytes.size()));
        previous = 0;
    }
    const size_t used = bytes.size();
    bytes.resize(used + kLongestBlame);
    uint8_t* p = bytes.data() + used;
    // The first number's low bit says whether a third position follows: most have none.
    const uint64_t hasThird = blame.third != 0 ? 1 : 0;
    p = putNumber(p, uint64_t{fold(difference(blame.first, previous))} << 1 | hasThird);
    p = putNumber(p, other(blame.second, blame.first));
    if (hasThird != 0) p = putNumber(p, other(blame.third, blame.first));
    bytes.resize(static_cast<size_t>(p - bytes.data()));
    previous = blame.first;
    ++count;
}

Blame BlameTable::at(size_t index) const {
    if (plain != nullptr) return plain[index];
    const uint8_t* p = bytes + groups[index / kBlameGroup];
    int32_t first = 0;
    for (size_t i = index - index % kBlameGroup;; ++i) {
        const uint64_t head = getNumber(p);
        first = static_cast<int32_t>(static_cast<uint32_t>(first) +
                                     static_cast<uint32_t>(unfold(static_cast<uint32_t>(head >> 1))));
        const auto second = static_cast<uint32_t>(getNumber(p));
        const auto third = (head & 1) != 0 ? static_cast<uint32_t>(getNumber(p)) : 0u;
        if (i == index) return {first, otherFrom(second, first), otherFrom(third, first)};
    }
}
