#pragma once

#include <atomic>
#include <cstdint>
#include <span>

#include "foundation/values/val_base_data.h"

// One record per persistent value class: its name, the arcs of its identifier,
// the identifier value (made when the type registry is built) and its factory.
// Records are constant-initialised objects; a subsystem hands its records to
// the registry by an explicit call at start-up.
struct omTypeRecord {
    constexpr omTypeRecord(const char* typeName, std::span<const uint32_t> typeArcs,
                           omTypeKey typeFactory)
        : name(typeName),
          arcs(typeArcs.data()),
          arcCount(static_cast<uint32_t>(typeArcs.size())),
          factory(typeFactory) {}
    omTypeRecord(const omTypeRecord&) = delete;
    omTypeRecord& operator=(const omTypeRecord&) = delete;

    std::span<const uint32_t> Arcs() const { return {arcs, arcCount}; }
    // Null until the registry is built (and after it is cleared).
    const omObjectIdentifier* Id() const { return id.load(std::memory_order_acquire); }

    const char* name;
    const uint32_t* arcs;
    uint32_t arcCount;
    std::atomic<omObjectIdentifier*> id{nullptr};
    omTypeKey factory;  // none for the root directory reference
    omTypeRecord* next = nullptr;
};
