#pragma once

#include <atomic>
#include <cstdint>
#include <string_view>

class CPacket;
class CDumpWriter;

// Colours are Windows COLORREF values (0x00BBGGRR).
using omColor = int32_t;
inline constexpr omColor kDefaultTextColor = 0;
inline constexpr omColor kNoBackColor = -2;  // a descriptor without a background of its own
inline constexpr omColor kRed = 0x0000FF;

// Classification: returns 0 when stopped (damaged header or no wanted bit
// left), 1 when complete, otherwise the next info function's result.
using omInfoFunc = int (*)(CPacket* packet);
// Printing: 0 error printed, 1 no decoder for what follows, 2 user data
// follows, 5 completely decoded.
using omDumpFunc = int (*)(CPacket* packet, CDumpWriter* writer);

// One protocol descriptor. The view-filter mask and the colours are changed on
// the UI thread while capture threads classify, so they are atomic words.
class omDecodeDataElem {
  public:
    constexpr omDecodeDataElem() : representative(this) {}
    constexpr omDecodeDataElem(const char* name_, const char* description_,
                               omColor text = kDefaultTextColor, omColor back = kNoBackColor)
        : name(name_),
          description(description_),
          textColor_(text),
          backColor_(back),
          representative(this) {}
    omDecodeDataElem(const omDecodeDataElem&) = delete;
    omDecodeDataElem& operator=(const omDecodeDataElem&) = delete;

    void Reset();
    void InitName(const char* name_);
    void InitNameAndDescription(const char* name_, const char* description_);
    void InitNameAndColors(const char* name_, omColor text, omColor back);

    uint32_t FilterMask() const { return filterMask_.load(std::memory_order_relaxed); }
    void SetFilterMask(uint32_t mask) { filterMask_.store(mask, std::memory_order_relaxed); }
    void SetFilterBit(unsigned bit, bool pass);
    omColor TextColor() const { return textColor_.load(std::memory_order_relaxed); }
    void SetTextColor(omColor c) { textColor_.store(c, std::memory_order_relaxed); }
    omColor BackColor() const { return backColor_.load(std::memory_order_relaxed); }
    void SetBackColor(omColor c) { backColor_.store(c, std::memory_order_relaxed); }

    // This descriptor's background colour, falling back to its parent's and then
    // its grandparent's (which may still be kNoBackColor).
    omColor InheritedBackColor() const;

    const char* name = nullptr;
    const char* description = nullptr;

    // The description, or "?" for a missing entry or description: what a
    // dump prints after a number that names this protocol.
    static std::string_view DescriptionOf(const omDecodeDataElem* entry) {
        return entry && entry->description ? std::string_view(entry->description) : "?";
    }

  private:
    std::atomic<uint32_t> filterMask_{0xFFFFFFFFu};

  public:
    omInfoFunc info = nullptr;
    omDumpFunc dump = nullptr;

  private:
    std::atomic<omColor> textColor_{kDefaultTextColor};
    std::atomic<omColor> backColor_{kNoBackColor};

  public:
    const omDecodeDataElem* parent = nullptr;
    const omDecodeDataElem* representative;
};

// A contiguous run of descriptors, `stride` bytes apart (a descriptor may be the
// first member of a larger record). When setting parents, `name` names the parent.
struct omDecodeDataElemArray {
    const char* name;
    uint32_t count;
    uint32_t stride;
    omDecodeDataElem* first;

    omDecodeDataElem& operator[](uint32_t i) const {
        return *reinterpret_cast<omDecodeDataElem*>(reinterpret_cast<unsigned char*>(first) +
                                                    static_cast<uintptr_t>(i) * stride);
    }
};

// The fixed shared descriptors: never registered, all mask bits, no functions.
const omDecodeDataElem* NoneDescriptor();          // ""  absent layer
const omDecodeDataElem* UnrecognisedDescriptor();  // "?" unrecognised layer
const omDecodeDataElem* CorruptedDescriptor();     // red; header too short or malformed
// "L2 ?" .. "L6 ?" (red): no table entry at that layer; level 2..6, null otherwise.
const omDecodeDataElem* UnknownAtLayerDescriptor(int level);

// The Corrupted descriptor is "?" until start-up gives it its resource text.
void SetCorruptedDescriptorName(const char* name);
