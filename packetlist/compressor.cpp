#include "packetlist/compressor.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>

// Every block starts from an empty tree that holds position 1 only. Clearing
// all the nodes (not just the root and position 1) matters: links left from
// the previous block would join positions of that block to the new tree,
// where a deletion could loop or a match could name bytes this block never
// wrote.
void COXCompressor::ResetTree() {
    tree_.fill(Node{kNone, kNone, kNone});
    tree_[kRoot].larger = 1;
    tree_[1].parent = kRoot;
}

int COXCompressor::Compress(std::span<const uint8_t> input, std::span<uint8_t> output) {
    if (input.empty()) return 0;
    const size_t capacity = output.size();
    bits_.BeginWrite(output);
    ResetTree();

    size_t next = 0;
    int lookAhead = 0;
    while (lookAhead < kLookAhead && next < input.size()) {
        Store(1 + lookAhead++, input[next++]);
    }
    int current = 1;
    int matchLength = 0;
    int matchPosition = 0;
    while (lookAhead > 0) {
        matchLength = std::min(matchLength, lookAhead);
        int replace;
        if (matchLength >= kMinMatch) {
            bits_.PutBits(0, 1);
            bits_.PutBits(static_cast<uint32_t>(matchPosition), kPositionBits);
            bits_.PutBits(static_cast<uint32_t>(matchLength - kMinMatch), kLengthBits);
            replace = matchLength;
        } else {
            bits_.PutBits(1, 1);
            bits_.PutBits(window_[current], 8);
            replace = 1;
        }
        if (bits_.BytesWritten() >= capacity) return -1;
        for (int i = 0; i < replace; ++i) {
            const int incoming = (current + kLookAhead) & kMask;
            DeleteNode(incoming);
            if (next < input.size()) {
                Store(incoming, input[next++]);
            } else {
                --lookAhead;
            }
            current = (current + 1) & kMask;
            if (lookAhead > 0) InsertNode(current, matchLength, matchPosition);
        }
    }
    bits_.PutBits(0, 1);
    bits_.PutBits(0, kPositionBits);
    bits_.FlushBits();
    const size_t size = bits_.BytesWritten();
    return size < capacity ? static_cast<int>(size) : -1;
}

void COXCompressor::InsertNode(int p, int& matchLength, int& matchPosition) {
    matchLength = 0;
    // Position 0 would read as the end marker, so it is never a match source.
    if (p == 0) return;
    int test = tree_[kRoot].larger;
    if (test == kNone) {
        tree_[kRoot].larger = static_cast<uint16_t>(p);
        tree_[p] = {kRoot, kNone, kNone};
        return;
    }
    const uint8_t* key = &window_[p];
    for (;;) {
        const uint8_t* other = &window_[test];
        int common = 0;
        while (common < kLookAhead && key[common] == other[common]) ++common;
        if (common >= matchLength) {  // ties go to the later, deeper node
            matchLength = common;
            matchPosition = test;
        }
        if (common == kLookAhead) {
            ReplaceNode(test, p);
            return;
        }
        uint16_t& child = key[common] > other[common] ? tree_[test].larger : tree_[test].smaller;
        if (child == kNone) {
            child = static_cast<uint16_t>(p);
            tree_[p] = {static_cast<uint16_t>(test), kNone, kNone};
            return;
        }
        test = child;
    }
}

void COXCompressor::ReplaceChild(int parent, int old, int replacement) {
    Node& node = tree_[parent];
    if (node.larger == old) {
        node.larger = static_cast<uint16_t>(replacement);
    } else {
        node.smaller = static_cast<uint16_t>(replacement);
    }
}

void COXCompressor::ReplaceNode(int old, int replacement) {
    const Node node = tree_[old];
    tree_[replacement] = node;
    SetParent(node.smaller, replacement);
    SetParent(node.larger, replacement);
    ReplaceChild(node.parent, old, replacement);
    tree_[old] = {kNone, kNone, kNone};
}

void COXCompressor::DeleteNode(int p) {
    const Node node = tree_[p];
    if (node.parent == kNone) return;
    int q;
    if (node.larger == kNone) {
        q = node.smaller;
    } else if (node.smaller == kNone) {
        q = node.larger;
    } else {
        // The largest node of the smaller subtree takes p's place.
        q = node.smaller;
        if (tree_[q].larger != kNone) {
            do {
                q = tree_[q].larger;
            } while (tree_[q].larger != kNone);
            const int qParent = tree_[q].parent;
            const int qSmaller = tree_[q].smaller;
            tree_[qParent].larger = static_cast<uint16_t>(qSmaller);
            SetParent(qSmaller, qParent);
            tree_[q].smaller = node.smaller;
            SetParent(node.smaller, q);
        }
        tree_[q].larger = node.larger;
        SetParent(node.larger, q);
    }
    SetParent(q, node.parent);
    ReplaceChild(node.parent, p, q);
    tree_[p] = {kNone, kNone, kNone};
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
            if constexpr (std::endian::native == std::endian::little) word = __builtin_bswap64(word);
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
