#pragma once
// The positions of a long list's names, found without a walk through the list: an open-addressed
// table of position + 1 (0: a free slot), sized to a power of two at least twice the list. A name
// that repeats keeps its first position. Names hash with the case bit of every character set, so
// that names equal but for the case of their ASCII letters share a hash; the caller's comparison
// decides what else is the same name.

#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

// Four characters a step: the case bits set at once, the high bits folded into the low ones the
// table takes at the end.
inline std::size_t FoldedNameHash(const QString& name) {
    constexpr std::uint64_t kPrime = 1099511628211ull;
    std::uint64_t h = 14695981039346656037ull;
    const QChar* chars = name.constData();
    const qsizetype size = name.size();
    qsizetype i = 0;
    for (; i + 4 <= size; i += 4) {
        std::uint64_t four;
        std::memcpy(&four, chars + i, sizeof four);
        h = (h ^ (four | 0x0020002000200020ull)) * kPrime;
    }
    for (; i < size; ++i) {
        h = (h ^ (chars[i].unicode() | 0x20u)) * kPrime;
    }
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdull;
    h ^= h >> 33;
    return static_cast<std::size_t>(h);
}

// nameAt(i) gives the i-th name of the list; same(a, b) tells whether two names are one.
template <class NameAt, class Same>
std::vector<int> MakeNameIndex(std::size_t count, NameAt nameAt, Same same) {
    std::size_t size = 16;
    while (size < count * 2) {
        size *= 2;
    }
    std::vector<int> index(size, 0);
    const std::size_t mask = size - 1;
    for (std::size_t i = 0; i < count; ++i) {
        const QString& name = nameAt(i);
        std::size_t at = FoldedNameHash(name) & mask;
        bool repeated = false;
        while (index[at] != 0 && !repeated) {
            repeated = same(nameAt(static_cast<std::size_t>(index[at] - 1)), name);
            at = repeated ? at : (at + 1) & mask;
        }
        if (!repeated) {
            index[at] = static_cast<int>(i) + 1;
        }
    }
    return index;
}

// The position of the name in a table MakeNameIndex made of the same list, or -1.
template <class NameAt, class Same>
int FindInNameIndex(const std::vector<int>& index, const QString& name, NameAt nameAt, Same same) {
    const std::size_t mask = index.size() - 1;
    for (std::size_t at = FoldedNameHash(name) & mask;; at = (at + 1) & mask) {
        const int entry = index[at];
        if (entry == 0 || same(nameAt(static_cast<std::size_t>(entry - 1)), name)) {
            return entry - 1;
        }
    }
}
