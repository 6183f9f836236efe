#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "capture/packet_sink.h"
#include "resources/string_ids.h"

// Messages of sink creation (string ids).
inline constexpr uint32_t kMsgBufferNotCreated = 3007;
// Names of the sink types (string ids).
inline constexpr uint32_t kSinkTypeRingBufferName = 130;
inline constexpr uint32_t kSinkTypeMemoryBufferName = 146;

// One kind of document the user can create with a sink.
class CPacketSinkType {
  public:
    using Factory = CPacketSink* (*)();

    CPacketSinkType(uint32_t nameId, Factory factory, bool needsFilterBit, bool enabled = true)
        : nameId_(nameId), factory_(factory), needsFilterBit_(needsFilterBit), enabled_(enabled) {}

    uint32_t NameId() const { return nameId_; }
    std::string_view Name() const;
    bool IsEnabled() const { return enabled_; }

    // Runs the factory. A type that needs a filter bit first takes a sink bit;
    // none free: null and *message = kMsgNoFilterBitLeft. A failing factory
    // gives the bit back. The sink gets the bit and the engines.
    CPacketSink* CreateSink(const PacketSinkEngines& engines, uint32_t* message) const;

  private:
    uint32_t nameId_;
    Factory factory_;
    bool needsFilterBit_;
    bool enabled_;
};

// The sink types offered to the user, in menu order. The capture engine
// adds its own ("Packet List (Ring Buffer)"); the statistics kinds add theirs.
class CPacketSinkTypeList {
  public:
    CPacketSinkTypeList();

    void Add(const CPacketSinkType& type) { types_.push_back(type); }
    size_t Count() const { return types_.size(); }
    // The n-th type, null when n is out of range.
    const CPacketSinkType* At(size_t n) const { return n < types_.size() ? &types_[n] : nullptr; }
    // The type whose name is the text of the string id (exact comparison).
    const CPacketSinkType* FindSinkType(uint32_t nameId) const;

  private:
    std::vector<CPacketSinkType> types_;
};

// The application's own type for lists opened from files ("Memory Buffer"):
// a file-buffered sink, no filter bit.
const CPacketSinkType& MemoryBufferSinkType();

// The buffer megabytes a sink's settings ask for: "psources" / "bsz", 4 when
// the directory or the value is missing or the value is not positive.
int32_t SinkBufferMegabytes(const omDir& settings);

// Makes a sink of `type` over a settings tree the settings dialog (or a
// settings file) produced, with its buffer made as "bsz" says. Null with
// *message set when the sink cannot be made: no filter bit left
// (kMsgNoFilterBitLeft), or no buffer of that size (kMsgBufferNotCreated:
// 4096 MB and more do not fit the 32-bit byte count, or memory is short); a
// half-made sink is deleted, its bit given back.
CPacketSink* CreateSinkWithSettings(const CPacketSinkType& type, const omDir& settings,
                                    const PacketSinkEngines& engines, uint32_t* message);
