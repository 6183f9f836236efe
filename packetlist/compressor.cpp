#include "packetlist/compressor.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>

// The match search gives the results of a binary search tree over the 17-byte
// strings at the window positions, as the block format's encoder defines it:
// walked from the root, the best match is the node of longest common length
// on the path, ties going to the deeper node; an equal string takes over its
// node; a deleted node with two children is replaced by the largest node of
// its smaller subtree.
//
// That tree never needs to be walked. Give each node a rank: a new node the
// highest so far, a node taking over another's place that one's rank. Parents
// then always rank below their children, so the tree is fixed by its strings
// and ranks alone, and of two neighbouring strings the higher-ranked one lies
// below the other. The walk for a new string passes its neighbours in sorted
// order (the best lengths are theirs) and ends at the higher-ranked of the
// two. A deleted node has two children exactly when both its neighbours rank
// above it, and its lower neighbour then takes its rank.
//
// So the index keeps the strings in sorted order, in a list grouped by their
// first two bytes (a match of 2 or more lies in the string's own group), with
// a bitmap of the groups in use to find a neighbour in another group. A new
// string's place in its group is searched from the string after the previous
// position's match when that one is in the group: inside repeated data it is
// the string's neighbour or its equal.
struct COXCompressor::MatchIndex {
    static constexpr int kGroups = 1 << 16;
    static constexpr int kOut = kGroups + 1;

    std::array<Key, kWindowSize + 1> keys{};
    std::array<uint32_t, kWindowSize + 1> ranks{};
    std::array<uint16_t, kWindowSize + 1> previous{};   // kHead before the first
    std::array<uint16_t, kWindowSize + 1> following{};  // kHead after the last
    // The group of each string in the index; kOut for a position that is
    // not, kGroups (no group) for the list's own node.
    std::array<int, kWindowSize + 1> groups{};
    // The first string of each group; kNone in an empty group.
    std::array<uint16_t, kGroups> firsts{};
    std::array<uint64_t, kGroups / 64> used{};
    std::array<uint64_t, kGroups / 4096> usedWords{};
    uint64_t usedBlocks = 0;
    uint32_t nextRank = 1;

    static int Group(const Key& key) { return static_cast<int>(key.high >> 48); }
    static bool Less(const Key& a, const Key& b) {
        if (a.high != b.high) return a.high < b.high;
        if (a.middle != b.middle) return a.middle < b.middle;
        return a.low < b.low;
    }
    // The number of leading bytes two strings share: 17 when they are equal.
    static int Common(const Key& a, const Key& b) {
        if (const uint64_t x = a.high ^ b.high) return std::countl_zero(x) / 8;
        if (const uint64_t x = a.middle ^ b.middle) return 8 + std::countl_zero(x) / 8;
        return a.low == b.low ? kLookAhead : kLookAhead - 1;
    }

    void MarkUsed(int group) {
        used[group >> 6] |= uint64_t{1} << (group & 63);
        usedWords[group >> 12] |= uint64_t{1} << ((group >> 6) & 63);
        usedBlocks |= uint64_t{1} << (group >> 12);
    }
    void MarkEmpty(int group) {
        if ((used[group >> 6] &= ~(uint64_t{1} << (group & 63))) != 0) return;
        if ((usedWords[group >> 12] &= ~(uint64_t{1} << ((group >> 6) & 63))) != 0) return;
        usedBlocks &= ~(uint64_t{1} << (group >> 12));
    }
    // The bits above `bit`.
    static uint64_t Above(int bit) { return bit == 63 ? 0 : ~uint64_t{0} << (bit + 1); }
    static int Lowest(uint64_t bits) { return std::countr_zero(bits); }
    // The first group in use after `group`, or -1.
    int UsedAfter(int group) const {
        int word = group >> 6;
        if (const uint64_t bits = used[word] & Above(group & 63)) return word * 64 + Lowest(bits);
        int block = word >> 6;
        if (const uint64_t bits = usedWords[block] & Above(word & 63)) {
            word = block * 64 + Lowest(bits);
            return word * 64 + Lowest(used[word]);
        }
        if (const uint64_t bits = usedBlocks & Above(block)) {
            block = Lowest(bits);
            word = block * 64 + Lowest(usedWords[block]);
            return word * 64 + Lowest(used[word]);
        }
        return -1;
    }

    // Empties the index: the groups in use are found through the bitmap.
    void Clear() {
        for (uint64_t blocks = usedBlocks; blocks != 0; blocks &= blocks - 1) {
            const int block = Lowest(blocks);
            for (uint64_t words = usedWords[block]; words != 0; words &= words - 1) {
                const int word = block * 64 + Lowest(words);
                for (uint64_t bits = used[word]; bits != 0; bits &= bits - 1) {
                    firsts[word * 64 + Lowest(bits)] = kNone;
                }
                used[word] = 0;
            }
            usedWords[block] = 0;
        }
        usedBlocks = 0;
        groups.fill(kOut);
        groups[kHead] = kGroups;
        previous[kHead] = following[kHead] = kHead;
        nextRank = 1;
    }
    // The 17 bytes from window position p, read as numbers.
    static Key KeyAt(const uint8_t* window, int p) {
        auto word = [&](int at) {
            uint64_t value;
            std::memcpy(&value, window + at, sizeof value);
            if constexpr (std::endian::native == std::endian::little) {
                value = __builtin_bswap64(value);
            }
            return value;
        };
        return Key{word(p), word(p + 8), window[p + 16]};
    }

    // Puts position p into the index and finds the longest earlier match of
    // the look-ahead starting there. The search for p's place in its group
    // starts at `hint` when that node is in the group (kNone: at the group's
    // first string); any start finds the same place, as the strings are
    // sorted and distinct.
    void Insert(const Key& key, int p, int hint, int& matchLength, int& matchPosition) {
        matchLength = 0;
        // Position 0 would read as the end marker, so it is never a match source.
        if (p == 0) return;
        const int group = Group(key);
        // Field by field: a copy of the whole struct would read back bytes
        // just written in smaller pieces, which stalls.
        keys[p].high = key.high;
        keys[p].middle = key.middle;
        keys[p].low = key.low;
        groups[p] = group;
        const int first = firsts[group];
        if (first == kNone) {
            const int upper = UsedAfter(group);
            const int after = upper < 0 ? kHead : firsts[upper];
            firsts[group] = static_cast<uint16_t>(p);
            MarkUsed(group);
            ranks[p] = nextRank++;
            Link(p, previous[after], after);
            return;
        }
        const int start = groups[hint] == group ? hint : first;
        int before;
        int after;
        if (Less(key, keys[start])) {
            after = start;
            while (after != first && Less(key, keys[previous[after]])) after = previous[after];
            before = previous[after];
        } else {
            before = start;
            for (;;) {
                const int next = following[before];
                if (groups[next] != group || Less(key, keys[next])) break;
                before = next;
            }
            after = following[before];
        }
        const int lowerLength = groups[before] == group ? Common(key, keys[before]) : 0;
        if (lowerLength == kLookAhead) {
            // The same 17 bytes: p takes over the node, its place and rank.
            const int test = before;
            ranks[p] = ranks[test];
            Link(p, previous[test], following[test]);
            if (first == test) firsts[group] = static_cast<uint16_t>(p);
            groups[test] = kOut;
            matchLength = kLookAhead;
            matchPosition = test;
            return;
        }
        if (lowerLength == 0) firsts[group] = static_cast<uint16_t>(p);
        // Common lengths with the neighbours in this group; the deeper
        // neighbour wins a tie: the one of higher rank.
        const int upperLength = groups[after] == group ? Common(key, keys[after]) : 0;
        if (lowerLength > upperLength ||
            (lowerLength == upperLength && ranks[before] > ranks[after])) {
            matchLength = lowerLength;
            matchPosition = before;
        } else {
            matchLength = upperLength;
            matchPosition = after;
        }
        ranks[p] = nextRank++;
        Link(p, before, after);
    }

    void Delete(int p) {
        const int group = groups[p];
        if (group == kOut) return;
        const int lower = previous[p];
        const int upper = following[p];
        const uint32_t rank = ranks[p];
        // The list's own node ranks 0, below every string, so it never takes
        // a place.
        const uint32_t lowerRank = ranks[lower];
        const bool twoChildren = lowerRank > rank && ranks[upper] > rank;
        ranks[lower] = twoChildren ? rank : lowerRank;  // it takes p's place in the tree
        Unlink(p);
        groups[p] = kOut;
        if (firsts[group] == p) {
            firsts[group] = groups[upper] == group ? static_cast<uint16_t>(upper) : kNone;
            if (firsts[group] == kNone) MarkEmpty(group);
        }
    }

    void Link(int p, int before, int after) {
        previous[p] = static_cast<uint16_t>(before);
        following[p] = static_cast<uint16_t>(after);
        following[before] = static_cast<uint16_t>(p);
        previous[after] = static_cast<uint16_t>(p);
    }
    void Unlink(int p) {
        following[previous[p]] = following[p];
        previous[following[p]] = previous[p];
    }
};

COXCompressor::COXCompressor() = default;

// The index is large (its group table alone is 128 KB); zeroing a fresh one
// costs more than compressing a small stream. A compressor going away leaves
// its index to the next one made on the same thread.
COXCompressor::~COXCompressor() {
    std::unique_ptr<MatchIndex>& spare = SpareIndex();
    if (index_ && !spare) spare = std::move(index_);
}

std::unique_ptr<COXCompressor::MatchIndex>& COXCompressor::SpareIndex() {
    static thread_local std::unique_ptr<MatchIndex> spare;
    return spare;
}

// Every block starts from an index that holds position 1 only, with the lowest
// rank (the first node below the tree's root).
void COXCompressor::ResetIndex() {
    if (!index_ && SpareIndex()) index_ = std::move(SpareIndex());
    if (!index_) index_ = std::make_unique<MatchIndex>();
    index_->Clear();
}

int COXCompressor::Compress(std::span<const uint8_t> input, std::span<uint8_t> output) {
    if (input.empty()) return 0;
    const size_t capacity = output.size();
    bits_.BeginWrite(output);
    ResetIndex();

    size_t next = 0;
    int lookAhead = 0;
    while (lookAhead < kLookAhead && next < input.size()) {
        Store(1 + lookAhead++, input[next++]);
    }
    MatchIndex& index = *index_;
    // The 17 bytes from the current position, moved on a byte at a time: read
    // from the window as words they would wait for the byte stores just made.
    Key key = MatchIndex::KeyAt(window_.data(), 1);
    {
        index.keys[1] = key;
        index.groups[1] = MatchIndex::Group(key);
        index.ranks[1] = index.nextRank++;
        index.Link(1, kHead, kHead);
        const int group = MatchIndex::Group(index.keys[1]);
        index.firsts[group] = 1;
        index.MarkUsed(group);
    }
    int current = 1;
    int matchLength = 0;
    int matchPosition = 0;
    while (lookAhead > 0) {
        matchLength = std::min(matchLength, lookAhead);
        int replace;
        if (matchLength >= kMinMatch) {
            bits_.PutBits(static_cast<uint32_t>(matchPosition) << kLengthBits |
                              static_cast<uint32_t>(matchLength - kMinMatch),
                          1 + kPositionBits + kLengthBits);
            replace = matchLength;
        } else {
            bits_.PutBits(0x100u | window_[current], 9);
            replace = 1;
        }
        if (bits_.BytesWritten() >= capacity) return -1;
        for (; replace > 0; --replace) {
            const int incoming = (current + kLookAhead) & kMask;
            index.Delete(incoming);
            if (next < input.size()) {
                Store(incoming, input[next++]);
            } else {
                --lookAhead;
            }
            current = (current + 1) & kMask;
            key.high = key.high << 8 | key.middle >> 56;
            key.middle = key.middle << 8 | key.low;
            key.low = window_[(current + kLookAhead - 1) & kMask];
            // A match of 3 or more for the position before makes the string
            // after the match's first a near neighbour of this one.
            const int hint = matchLength > kMinMatch ? (matchPosition + 1) & kMask : kNone;
            if (lookAhead > 0) index.Insert(key, current, hint, matchLength, matchPosition);
        }
    }
    bits_.PutBits(0, 1 + kPositionBits);
    bits_.FlushBits();
    const size_t size = bits_.BytesWritten();
    return size < capacity ? static_cast<int>(size) : -1;
}

// The window keeps what earlier blocks left in it: a block written by this
// program references only positions it wrote itself, and files from earlier
// writers decode as they always did.
//
// The bits are taken from a 64-bit register refilled a word at a time, rather
// than one call per bit; past the end of the input it fills with zeros. Bytes
// are decoded straight into the output: the k-th byte of a block lands at
// window position (1 + k) mod 512, so a match copies from the output where this
// block wrote the position already, and from the window only where it did not.
// The window takes the block's bytes once, at the end.
int COXCompressor::Expand(std::span<const uint8_t> input, std::span<uint8_t> output) {
    const uint8_t* const in = input.data();
    const size_t inSize = input.size();
    size_t next = 0;    // next input byte to load into the register
    uint64_t bits = 0;  // bits not yet taken, from the top; below them zeros or the next input bits
    int have = 0;       // bits of the register that are loaded
    size_t taken = 0;   // bits taken so far
    auto refill = [&] {
        if (next + 8 <= inSize) {
            uint64_t word;
            std::memcpy(&word, in + next, sizeof word);
            if constexpr (std::endian::native == std::endian::little) {
                word = __builtin_bswap64(word);
            }
            bits |= word >> have;
            const int added = (63 - have) >> 3;
            next += static_cast<size_t>(added);
            have += added * 8;
            return;
        }
        while (have <= 56) {
            const uint64_t byte = next < inSize ? in[next] : 0;
            ++next;
            bits |= byte << (56 - have);
            have += 8;
        }
    };
    auto take = [&](int count) {
        const uint32_t value = static_cast<uint32_t>(bits >> (64 - count));
        bits <<= count;
        have -= count;
        taken += static_cast<size_t>(count);
        return value;
    };

    uint8_t* const out = output.data();
    const ptrdiff_t capacity = static_cast<ptrdiff_t>(output.size());
    ptrdiff_t produced = 0;
    int result = -1;
    for (;;) {
        if (have < 1 + kPositionBits + kLengthBits) refill();
        if (take(1) == 1) {
            if (produced >= capacity) break;
            out[produced++] = static_cast<uint8_t>(take(8));
            continue;
        }
        const int position = static_cast<int>(take(kPositionBits));
        if (position == 0 && (taken + 7) / 8 >= inSize) {
            result = static_cast<int>(produced);
            break;
        }
        const int length = static_cast<int>(take(kLengthBits)) + kMinMatch;
        // The last output byte written at `position`, or before the block.
        const ptrdiff_t from = produced - 1 - ((produced - position) & kMask);
        const ptrdiff_t distance = produced - from;
        if (from >= 0 && distance >= 16 && produced + kLookAhead <= capacity) {
            // No overlap within 16 bytes, and room to copy 17 whatever the length.
            std::memcpy(out + produced, out + from, 16);
            out[produced + 16] = out[from + 16];
            produced += length;
            continue;
        }
        const ptrdiff_t fits = std::min<ptrdiff_t>(length, capacity - produced);
        for (ptrdiff_t i = 0; i < fits; ++i) {
            out[produced] = from + i >= 0 ? out[from + i] : window_[(position + i) & kMask];
            ++produced;
        }
        if (fits < length) break;
    }
    // The window takes the last 512 bytes of the block, each at its position.
    for (ptrdiff_t k = std::max<ptrdiff_t>(0, produced - kWindowSize); k < produced; ++k) {
        window_[(1 + k) & kMask] = out[k];
    }
    // Keep the copy of the window's start that the encoder compares against.
    std::copy_n(window_.begin(), kLookAhead - 1, window_.begin() + kWindowSize);
    return result;
}
