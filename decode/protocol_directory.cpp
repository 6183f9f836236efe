/*
 * Registers the "PROT_TYPE_DATA" value type, whose instances keep a singly linked list of
 * descriptors in nodes from a dedicated fixed pool. AddDescriptor pushes a node at the head, and
 * the setters walk the list through ForEachDescriptor to change each descriptor in place. The
 * destructor hands the nodes back to the pool and leaves the descriptors alone.
 */
#include "decode/protocol_directory.h"

#include "decode/protocol_name_list.h"
#include "decode/protocol_type_color.h"
#include "foundation/values/ber_archive.h"
#include "foundation/values/type_registry.h"

namespace {

constexpr uint32_t kProtTypeDataArcs[] = {1, 3, 6, 1, 4, 1, 32473, 2, 2, 21};
// {descriptor, next}
constexpr uint32_t kNodeBytes = 2 * sizeof(void*);

// The list nodes have a pool of their own. Like the shared pools it lives
// until the process ends, so values released late still find it.
omFixedPool& NodePool() {
    static omFixedPool* pool = new omFixedPool(kNodeBytes);
    return *pool;
}

}  // namespace

omTypeRecord omDirProtocolTypeData::typeRecord{"PROT_TYPE_DATA", kProtTypeDataArcs,
                                               &omDirProtocolTypeData::CreateInstance};

omValBaseData* omDirProtocolTypeData::CreateInstance() { return new omDirProtocolTypeData(); }

omDirProtocolTypeData::~omDirProtocolTypeData() {
    while (head_) {
        Node* next = head_->next;
        omPoolFree(NodePool(), head_);
        head_ = next;
    }
}

// The archive records the error as well, so callers that check only the archive still see the
// failure.
int omDirProtocolTypeData::Decode(omBerArchive& archive) {
    archive.SetError(kBerBadStructure);
    return kBerBadStructure;
}

bool omDirProtocolTypeData::AddDescriptor(omDecodeDataElem* descriptor) {
    // The node must match the block size the pool was built with.
    static_assert(sizeof(Node) == kNodeBytes);
    void* memory = omPoolAlloc(NodePool());
    if (!memory) return false;
    head_ = new (memory) Node{descriptor, head_};
    return true;
}

void omDirProtocolTypeData::SetFilterBits(uint32_t bits) {
    ForEachDescriptor([bits](omDecodeDataElem& d) { d.SetFilterMask(d.FilterMask() | bits); });
}

void omDirProtocolTypeData::ClearFilterBits(uint32_t bits) {
    // Only the given bits are removed: a mask of 0b0110 cleared with 0b0010 becomes 0b0100.
    ForEachDescriptor([bits](omDecodeDataElem& d) { d.SetFilterMask(d.FilterMask() & ~bits); });
}

void omDirProtocolTypeData::SetTextColor(omColor color) {
    ForEachDescriptor([color](omDecodeDataElem& d) { d.SetTextColor(color); });
}

void omDirProtocolTypeData::SetBackColor(omColor color) {
    ForEachDescriptor([color](omDecodeDataElem& d) { d.SetBackColor(color); });
}

void omDirProtocolTypeData::LinkToRepresentative() {
    // On an empty list front is null, but the loop then runs no times.
    const omDecodeDataElem* front = Front();
    ForEachDescriptor([front](omDecodeDataElem& d) { d.representative = front; });
}

void omRegisterProtocolTypes(omTypeRegistry& registry) {
    registry.Add(omDirProtocolTypeData::typeRecord);
    registry.Add(omDirProtocolTypeColor::typeRecord);
    registry.Add(CProtocolNameList::typeRecord);
}
