#pragma once

#include "decode/decode_data_elem.h"
#include "decode/packet.h"

// The steps every info function repeats, so that the filter-mask rule and the
// damaged-header rule live in one place.

// ANDs the descriptor's view-filter mask into the packet's mask and, when a
// wanted bit is still left, stores the descriptor in its layer slot. Returns
// false (slot untouched) when no wanted bit is left: decoding stops there.
// Levels above the highest slot only narrow the mask.
bool StoreLayer(CPacket& packet, int level, const omDecodeDataElem* elem);

// Hands over to the next protocol: stores it as StoreLayer does, then runs its
// info function. Returns 0 when no wanted bit is left, the next info
// function's result, or 1 when the next protocol has no info function.
int HandOverInfo(CPacket& packet, int level, const omDecodeDataElem* next);

// A header at `level` is too short or malformed: every layer from there up is
// marked unrecognised, `damaged` (the Corrupted descriptor unless a library has
// its own) goes into the slot, and the result is 0.
int StoreDamagedLayer(CPacket& packet, int level,
                      const omDecodeDataElem* damaged = CorruptedDescriptor());
