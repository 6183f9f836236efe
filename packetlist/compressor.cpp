#include "packetlist/compressor.h"

#include <algorithm>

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
int COXCompressor::Expand(std::span<const uint8_t> input, std::span<uint8_t> output) {
    bits_.BeginRead(input);
    size_t produced = 0;
    int current = 1;
    auto put = [&](uint8_t byte) {
        if (produced >= output.size()) return false;
        output[produced++] = byte;
        Store(current, byte);
        current = (current + 1) & kMask;
        return true;
    };
    for (;;) {
        if (bits_.GetBits(1) == 1) {
            if (!put(static_cast<uint8_t>(bits_.GetBits(8)))) return -1;
            continue;
        }
        const int position = static_cast<int>(bits_.GetBits(kPositionBits));
        if (position == 0 && bits_.AllConsumed()) return static_cast<int>(produced);
        const int length = static_cast<int>(bits_.GetBits(kLengthBits)) + kMinMatch;
        for (int i = 0; i < length; ++i) {
            if (!put(window_[(position + i) & kMask])) return -1;
        }
    }
}
