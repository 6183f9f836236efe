/*
 * Reduces a 24-bit image to a palette image with an octree. QuantizeOctree adds every pixel to an
 * Octree, whose Add walks one bit of red, green and blue per level down to a leaf and sums the
 * colour there. Reduce then merges branches whose children are all leaves, fewest pixels first,
 * until few enough leaves hold pixels. BuildPalette gives each coloured leaf an index and its
 * rounded average, and IndexOf walks each pixel's path again to that index. So BuildPalette must
 * run after the last Reduce and before IndexOf. Nodes sit in one vector and refer to each other by
 * index; freed slots are reused through a free list.
 */
#include "platform/image/octree_quantizer.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace platform {
namespace {

// Above this many leaves the tree is cut down while it is filled, so that an
// image with very many colours costs bounded memory.
constexpr size_t kMaxLeavesWhileFilling = size_t{1} << 15;

// Node 0 is the root, made by the constructor; children are indexes into nodes_, -1 where absent.
class Octree {
  public:
    explicit Octree(int depth) : depth_(depth) { NewNode(0); }

    void Add(uint8_t r, uint8_t g, uint8_t b) {
        int32_t node = 0;
        for (int level = 0;; ++level) {
            Node& n = nodes_[node];
            // A leaf ends the walk even above full depth: once a branch is merged, its colours add
            // to the merged node.
            if (n.leaf) break;
            const int slot = ChildSlot(r, g, b, level);
            int32_t child = n.children[slot];
            if (child < 0) {
                child = NewNode(level + 1);
                nodes_[node].children[slot] = child;
            }
            node = child;
        }
        Node& leaf = nodes_[node];
        leaf.red += r;
        leaf.green += g;
        leaf.blue += b;
        leaf.pixels += 1;
        // colouredLeaves_ rises only on a leaf's first pixel, so repeated colours do not grow it.
        if (leaf.pixels == 1) ++colouredLeaves_;
        // Crossing 32768 coloured leaves cuts the tree to at most 16384, which bounds memory for
        // images with very many colours.
        if (colouredLeaves_ > kMaxLeavesWhileFilling) Reduce(kMaxLeavesWhileFilling / 2);
    }

    // Merges the smallest branches, deepest first, until at most `target`
    // leaves hold pixels.
    void Reduce(size_t target) {
        // Only nodes whose children are all leaves qualify, so a merge never hides an inner node
        // under a leaf; deeper levels go first.
        for (int level = depth_ - 1; level >= 0 && colouredLeaves_ > target; --level) {
            std::vector<int32_t> candidates;
            for (size_t i = 0; i < nodes_.size(); ++i) {
                const Node& n = nodes_[i];
                if (!n.free && !n.leaf && n.level == level && ChildrenAreLeaves(n)) {
                    candidates.push_back(static_cast<int32_t>(i));
                }
            }
            std::vector<uint64_t> weight(candidates.size());
            for (size_t i = 0; i < candidates.size(); ++i) {
                weight[i] = SubtreePixels(nodes_[candidates[i]]);
            }
            std::vector<size_t> order(candidates.size());
            for (size_t i = 0; i < order.size(); ++i) order[i] = i;
            // stable_sort keeps candidates of equal weight in node order, so the merge order is
            // fixed for a given image.
            std::stable_sort(order.begin(), order.end(),
                             [&](size_t a, size_t b) { return weight[a] < weight[b]; });
            for (size_t i : order) {
                // Merging a node with k coloured children lowers the count by k - 1, so the loop
                // may end somewhat below target.
                if (colouredLeaves_ <= target) break;
                Merge(candidates[i]);
            }
        }
    }

    size_t ColouredLeaves() const { return colouredLeaves_; }

    // Gives every leaf with pixels a palette index and its average colour.
    void BuildPalette(std::vector<RgbColour>& palette) {
        palette.clear();
        for (Node& n : nodes_) {
            if (n.free || !n.leaf || n.pixels == 0) continue;
            // Indexes follow node order in nodes_, reused slots included, not insertion order.
            n.index = static_cast<int>(palette.size());
            // Adding half the count before dividing rounds to the nearest value: a sum of 10 over
            // 4 pixels gives (10 + 2) / 4 = 3, not 2.
            const uint64_t half = n.pixels / 2;
            palette.push_back(MakeRgb(static_cast<uint8_t>((n.red + half) / n.pixels),
                                      static_cast<uint8_t>((n.green + half) / n.pixels),
                                      static_cast<uint8_t>((n.blue + half) / n.pixels)));
        }
    }

    int IndexOf(uint8_t r, uint8_t g, uint8_t b) const {
        int32_t node = 0;
        for (int level = 0;; ++level) {
            const Node& n = nodes_[node];
            // After BuildPalette, every leaf that an added colour reaches has pixels and so an
            // index.
            if (n.leaf) return n.index;
            const int32_t child = n.children[ChildSlot(r, g, b, level)];
            if (child < 0) return 0;  // not reached: every added colour has its path
            node = child;
        }
    }

  private:
    struct Node {
        uint64_t red = 0;
        uint64_t green = 0;
        uint64_t blue = 0;
        uint64_t pixels = 0;
        std::array<int32_t, 8> children{-1, -1, -1, -1, -1, -1, -1, -1};
        int level = 0;
        int index = 0;
        bool leaf = false;
        bool free = false;
    };

    static int ChildSlot(uint8_t r, uint8_t g, uint8_t b, int level) {
        // Level 0 takes each channel's top bit: red 0x80, green 0x00 and blue 0xFF give slot 4 | 0
        // | 1 = 5.
        const int shift = 7 - level;
        return (((r >> shift) & 1) << 2) | (((g >> shift) & 1) << 1) | ((b >> shift) & 1);
    }

    int32_t NewNode(int level) {
        Node n;
        n.level = level;
        // With 6 significant bits a colour's path makes 6 choices, so nodes born at level 6 are
        // leaves.
        n.leaf = level >= depth_;
        // A reused slot is overwritten with a fresh Node, clearing the sums, children and free
        // flag of its earlier use.
        if (!freeNodes_.empty()) {
            const int32_t at = freeNodes_.back();
            freeNodes_.pop_back();
            nodes_[at] = n;
            return at;
        }
        nodes_.push_back(n);
        return static_cast<int32_t>(nodes_.size() - 1);
    }

    bool ChildrenAreLeaves(const Node& n) const {
        for (int32_t c : n.children) {
            if (c >= 0 && !nodes_[c].leaf) return false;
        }
        return true;
    }

    uint64_t SubtreePixels(const Node& n) const {
        uint64_t sum = 0;
        for (int32_t c : n.children) {
            if (c >= 0) sum += nodes_[c].pixels;
        }
        return sum;
    }

    void Merge(int32_t at) {
        size_t coloured = 0;
        Node merged = nodes_[at];
        for (int32_t& c : merged.children) {
            if (c < 0) continue;
            Node& child = nodes_[c];
            // Only children with pixels were counted in colouredLeaves_, so only they are taken
            // off.
            if (child.pixels > 0) ++coloured;
            merged.red += child.red;
            merged.green += child.green;
            merged.blue += child.blue;
            merged.pixels += child.pixels;
            child.free = true;
            freeNodes_.push_back(c);
            c = -1;
        }
        merged.leaf = true;
        nodes_[at] = merged;
        colouredLeaves_ -= coloured;
        // The merged node counts as one coloured leaf when its branch held any pixel.
        if (merged.pixels > 0) ++colouredLeaves_;
    }

    int depth_;
    std::vector<Node> nodes_;
    std::vector<int32_t> freeNodes_;
    // Number of leaves holding at least one pixel, kept in step by Add and Merge.
    size_t colouredLeaves_ = 0;
};

}  // namespace

bool QuantizeOctree(const RgbImage& image, int maxColours, int significantBits, IndexedImage& out) {
    if (!image.Valid() || maxColours < 1) return false;
    // The cap keeps every index within one byte and the palette within the 256 entries
    // IndexedImage accepts.
    maxColours = std::min(maxColours, 256);
    // An out-of-range depth falls back to 6 levels, that is, the top 6 bits of each channel.
    if (significantBits < 1 || significantBits > 8) significantBits = 6;

    Octree tree(significantBits);
    const size_t count = static_cast<size_t>(image.width) * static_cast<size_t>(image.height);
    const uint8_t* p = image.pixels.data();
    for (size_t i = 0; i < count; ++i, p += 3) tree.Add(p[0], p[1], p[2]);
    // The cut to the caller's count; the cuts inside Add only bound memory. The walk through every
    // level ends with at most maxColours coloured leaves.
    tree.Reduce(static_cast<size_t>(maxColours));

    IndexedImage result;
    result.width = image.width;
    result.height = image.height;
    result.dpi = image.dpi;
    tree.BuildPalette(result.palette);
    // The depth follows the palette actually built, which may be smaller than maxColours: 3
    // distinct colours give 4 bits.
    result.bitsPerPixel = PaletteBitsFor(result.palette.size());
    result.indices.resize(count);
    p = image.pixels.data();
    for (size_t i = 0; i < count; ++i, p += 3) {
        result.indices[i] = static_cast<uint8_t>(tree.IndexOf(p[0], p[1], p[2]));
    }
    // out is assigned only on success.
    out = std::move(result);
    return true;
}

int FindPaletteEntry(const IndexedImage& image, RgbColour colour) {
    for (size_t i = 0; i < image.palette.size(); ++i) {
        // The colour is masked to 24 bits, so high bits set do not stop a match; the first equal
        // entry wins.
        if (image.palette[i] == (colour & 0xFFFFFF)) return static_cast<int>(i);
    }
    return -1;
}

}  // namespace platform
