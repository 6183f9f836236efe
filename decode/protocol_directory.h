#pragma once

#include <cstdint>

#include "decode/decode_data_elem.h"
#include "foundation/values/dir_handle.h"
#include "foundation/values/dir_iterators.h"
#include "foundation/values/recorded_value.h"
#include "foundation/values/val_base_data.h"
#include "foundation/values/val_string_data.h"

class omTypeRegistry;

// "PROT_TYPE_DATA": what the protocol directory keeps under a protocol name,
// the list of every registered descriptor of that name, most recently
// registered first. It lives in memory only: it encodes nothing, every decode
// fails, it equals any other value of its type, its clone is an empty list
// and assigning does nothing. It never owns the descriptors.
//
// Threads: changed only while libraries load and by the UI thread; the
// descriptor words it sets are atomic, so capture threads may read them.
class omDirProtocolTypeData : public omRecordedValue<omDirProtocolTypeData> {
    // A list node, from a pool of its own.
    struct Node {
        omDecodeDataElem* descriptor;
        Node* next;
    };

  public:
    OM_ALLOCATE_FROM(omPool12)
    static omTypeRecord typeRecord;

    omDirProtocolTypeData() = default;
    ~omDirProtocolTypeData() override;
    static omValBaseData* CreateInstance();

    omValBaseData* Clone() const override { return CreateInstance(); }
    bool Assign(const omValBaseData& other) override { return other.IsOfType(&CreateInstance); }
    // Never read from a stored stream: error 9.
    int Decode(omBerArchive& archive) override;
    int DecodePrimitive(omBerArchive& archive) override { return Decode(archive); }
    int DecodeConstructed(omBerArchive& archive) override { return Decode(archive); }

    // Pushes the descriptor at the front; false when no list node could be had.
    bool AddDescriptor(omDecodeDataElem* descriptor);
    // The most recently added descriptor, or null.
    omDecodeDataElem* Front() const { return head_ ? head_->descriptor : nullptr; }

    void SetFilterBits(uint32_t bits);
    void ClearFilterBits(uint32_t bits);
    void SetTextColor(omColor color);
    void SetBackColor(omColor color);
    // The front descriptor becomes the representative of every descriptor.
    void LinkToRepresentative();

    template <typename F>
    void ForEachDescriptor(F&& f) const {
        for (const Node* n = head_; n; n = n->next) f(*n->descriptor);
    }

  private:
    Node* head_ = nullptr;
};

static_assert(omPoolHolds<omDirProtocolTypeData>(12));

// Calls f(name, entry) for every protocol of a protocol directory, skipping
// values that are no protocol entry under a name.
template <typename F>
void ForEachProtocolEntry(const omDir& protocols, F&& f) {
    omDir directory = protocols;
    if (directory.IsNull()) return;
    const auto values = directory.NewValueIterator();
    if (!values) return;
    while (omValBaseData* value = values->Next()) {
        const omValBaseData* key = values->CurrentKey();
        if (!value->IsOfType(&omDirProtocolTypeData::CreateInstance) || !key ||
            !key->IsOfType(&omValStringData::CreateInstance)) {
            continue;
        }
        f(static_cast<const omValStringData*>(key)->View(),
          *static_cast<omDirProtocolTypeData*>(value));
    }
}

// Hands "PROT_TYPE_DATA", "PROT_TYPE_COLOR" and "PROT_NAME_LIST" to the type
// registry, before it is built.
void omRegisterProtocolTypes(omTypeRegistry& registry);
