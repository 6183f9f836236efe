#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class CPacketSink;

// The sinks of the Packet Sources view by view index: at most 32, one for
// each filter bit a document can hold. The array does not own its sinks.
class CPacketSinkArray {
  public:
    static constexpr int32_t kMaxSinks = 32;

    // The first empty slot; when there is none, the next index while it is
    // below 32; otherwise -1.
    int32_t FindFreeIndex() const;
    // Puts a sink at an index from FindFreeIndex; false for any other index
    // or a slot that is taken.
    bool Set(int32_t index, CPacketSink* sink);
    // Empties a slot; the sink that was there, or null.
    CPacketSink* Remove(int32_t index);
    CPacketSink* At(int32_t index) const;
    // Slots in use or freed again (the array never shrinks).
    int32_t Size() const { return static_cast<int32_t>(sinks_.size()); }

  private:
    std::vector<CPacketSink*> sinks_;
};
