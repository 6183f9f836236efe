/*
 * Holds unowned sink pointers in slots by index. Remove only nulls a slot, so Size also counts
 * freed slots and the other sinks keep their indices; FindFreeIndex reuses the lowest freed slot
 * before it grows the array.
 */
#include "capture/packet_sink_array.h"

int32_t CPacketSinkArray::FindFreeIndex() const {
    for (int32_t i = 0; i < Size(); ++i) {
        if (!sinks_[static_cast<size_t>(i)]) return i;
    }
    return Size() < kMaxSinks ? Size() : -1;
}

bool CPacketSinkArray::Set(int32_t index, CPacketSink* sink) {
    // An index equal to Size appends. For example, with 3 slots, Set(3) grows the array to 4
    // slots, while Set(5) fails.
    if (index < 0 || index >= kMaxSinks || index > Size() || !sink) return false;
    if (index == Size()) {
        sinks_.push_back(sink);
        return true;
    }
    if (sinks_[static_cast<size_t>(index)]) return false;
    sinks_[static_cast<size_t>(index)] = sink;
    return true;
}

CPacketSink* CPacketSinkArray::Remove(int32_t index) {
    if (index < 0 || index >= Size()) return nullptr;
    CPacketSink* sink = sinks_[static_cast<size_t>(index)];
    sinks_[static_cast<size_t>(index)] = nullptr;
    return sink;
}

CPacketSink* CPacketSinkArray::At(int32_t index) const {
    return index >= 0 && index < Size() ? sinks_[static_cast<size_t>(index)] : nullptr;
}
