#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "foundation/values/recorded_value.h"
#include "foundation/values/val_string_data.h"

// "OID": an object identifier kept as its X.690 content octets.
class omObjectIdentifier : public omRecordedValue<omObjectIdentifier, omValStringData> {
  public:
    omObjectIdentifier() = default;
    explicit omObjectIdentifier(std::span<const uint32_t> arcs) { SetArcs(arcs); }
    static omValBaseData* CreateInstance();
    static omTypeRecord& typeRecord;
    static omObjectIdentifier* New(std::span<const uint32_t> arcs);

    // Replaces the content octets by the encoding of the arcs (at least two;
    // the first two must combine into one 32-bit value). False when refused.
    bool SetArcs(std::span<const uint32_t> arcs);
    // Dotted text of the arcs, "" when the octets do not decode; for messages.
    std::string ToDotted() const;

    omValBaseData* Clone() const override;
    // OBJECT IDENTIFIER with the content octets unchanged; primitive only.
    size_t Encode(omBerArchive& archive) const override;
    int Decode(omBerArchive& archive) override;
    int DecodeConstructed(omBerArchive& archive) override;
};

static_assert(omPoolHolds<omObjectIdentifier>(12));
