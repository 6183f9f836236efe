#include "foundation/values/object_identifier.h"

#include <vector>

#include "foundation/values/library_types.h"

namespace {

// Base 128, most significant group first, bit 7 set on all groups but the last.
void AppendArc(std::vector<uint8_t>& out, uint64_t arc) {
    uint8_t groups[10];
    int n = 0;
    do {
        groups[n++] = static_cast<uint8_t>(arc & 0x7F);
        arc >>= 7;
    } while (arc != 0);
    while (n > 1) out.push_back(groups[--n] | 0x80);
    out.push_back(groups[0]);
}

}  // namespace

omValBaseData* omObjectIdentifier::CreateInstance() { return new omObjectIdentifier; }

omObjectIdentifier* omObjectIdentifier::New(std::span<const uint32_t> arcs) {
    auto* id = new omObjectIdentifier;
    if (id && !id->SetArcs(arcs)) {
        id->Release();
        return nullptr;
    }
    return id;
}

bool omObjectIdentifier::SetArcs(std::span<const uint32_t> arcs) {
    if (arcs.size() < 2 || arcs[0] > 2) return false;
    std::vector<uint8_t> octets;
    octets.reserve(arcs.size() * 5);
    AppendArc(octets, uint64_t{arcs[0]} * 40 + arcs[1]);
    for (size_t i = 2; i < arcs.size(); ++i) AppendArc(octets, arcs[i]);
    return SetBytes(octets);
}

std::string omObjectIdentifier::ToDotted() const {
    std::string text;
    uint64_t arc = 0;
    bool first = true;
    for (uint8_t octet : Buffer().Bytes()) {
        arc = (arc << 7) | (octet & 0x7F);
        if (arc > UINT32_MAX * uint64_t{41}) return {};
        if (octet & 0x80) continue;
        if (first) {
            const uint64_t top = arc < 80 ? arc / 40 : 2;
            text = std::to_string(top) + "." + std::to_string(arc - top * 40);
            first = false;
        } else {
            text += "." + std::to_string(arc);
        }
        arc = 0;
    }
    return arc == 0 ? text : std::string();
}

omValBaseData* omObjectIdentifier::Clone() const {
    auto* copy = new omObjectIdentifier;
    if (copy && !copy->Assign(*this)) {
        copy->Release();
        return nullptr;
    }
    return copy;
}

omTypeRecord& omObjectIdentifier::typeRecord = omObjectIdTypeRecord;
