#include "foundation/values/ber_archive.h"

#include <algorithm>

#include "foundation/values/library_types.h"
#include "foundation/values/map_dir.h"
#include "foundation/values/object_info_data.h"
#include "foundation/values/object_pointer_data.h"
#include "foundation/values/scalar_values.h"
#include "foundation/values/type_registry.h"

namespace {

constexpr size_t kTypeTableBuckets = 61;
constexpr size_t kObjectMapBuckets = 157;
// Reading a count does not reserve more than this up front; the table grows
// with the bytes that are really there.
constexpr size_t kReserveLimit = 4096;
constexpr size_t kReadChunk = 64 * 1024;

}  // namespace

omBerArchive::omBerArchive(omBlockStream& stream, const omObjectIdentifier* format,
                           const omTypeRegistry* registry)
    : stream_(stream), registry_(registry ? registry : &omTypeRegistry::Shared()) {
    if (format) {
        format->AddRef();
        format_.Reset(const_cast<omObjectIdentifier*>(format));
    } else {
        format_.Reset(omObjectIdentifier::New(kDefaultFormatArcs));
    }
    if (!format_) SetError(kBerBadStructure);
}

omBerArchive::~omBerArchive() { ReleaseObjects(Failed()); }

void omBerArchive::SetError(int code) {
    if (code == kBerOk || error_ != kBerOk) return;
    error_ = code;
    errorText_.clear();
    stream_.SetFlag(omBlockStream::kEndOfData);
}

// ---------------------------------------------------------------- writing

size_t omBerArchive::WriteBytes(std::span<const uint8_t> bytes) {
    return stream_.WriteBytes(bytes) ? bytes.size() : 0;
}

size_t omBerArchive::WriteTag(uint8_t tag) { return stream_.WriteByte(tag) ? 1 : 0; }

size_t omBerArchive::WriteLength(uint64_t length) {
    if (length < 0x80) return WriteTag(static_cast<uint8_t>(length));
    if (length > UINT32_MAX) {
        SetError(kBerBadLength);
        return 0;
    }
    uint8_t octets[5];
    int count = 0;
    for (uint64_t rest = length; rest != 0; rest >>= 8) ++count;
    octets[0] = static_cast<uint8_t>(0x80 | count);
    for (int i = 0; i < count; ++i) {
        octets[count - i] = static_cast<uint8_t>(length >> (8 * i));
    }
    return WriteBytes({octets, static_cast<size_t>(count + 1)});
}

size_t omBerArchive::WriteInteger(int32_t value) {
    int count = 1;
    while (count < 4) {
        const int64_t bound = int64_t{1} << (8 * count - 1);
        if (value >= -bound && value < bound) break;
        ++count;
    }
    uint8_t octets[4];
    for (int i = 0; i < count; ++i) {
        octets[count - 1 - i] = static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * i));
    }
    return WriteBytes({octets, static_cast<size_t>(count)}) + WriteLength(count) +
           WriteTag(kTagInteger);
}

size_t omBerArchive::WriteObjectRef(const omValBaseData* object) {
    if (!object) return WriteInteger(0);
    if (objectMap_.IsNull()) objectMap_ = omDir::NewMap(kObjectMapBuckets);
    if (objectMap_.IsNull()) {
        stream_.SetFlag(omBlockStream::kNoBlock);
        return 0;
    }
    int32_t index;
    size_t size = 0;
    const omObjectPointerData probe(object);
    if (auto* known = static_cast<omValIntData*>(
            objectMap_.FindTypedValue(probe, &omValIntData::NewIntValue))) {
        index = known->GetValue();
    } else {
        index = nextIndex_++;
        omValRef key(new omObjectPointerData(object));
        omValRef value(new omValIntData(index));
        if (!key || !value || !objectMap_->AppendValue(*key, value.Get())) {
            stream_.SetFlag(omBlockStream::kNoBlock);
            return 0;
        }
        value.Detach();
        written_.push_back(object);
        size = object->Encode(*this);
    }
    return size + WriteLength(size) + WriteInteger(index);
}

bool omBerArchive::WriteRoot(const omValBaseData* root, const omObjectIdentifier* rootId) {
    omRef<omObjectIdentifier> basicDir;
    if (!rootId) {
        basicDir.Reset(omObjectIdentifier::New(omBasicDirTypeRecord.Arcs()));
        rootId = basicDir.Get();
    }
    if (!rootId) return false;
    const size_t size = WriteObjectRef(root);
    WriteLength(size);
    rootId->Encode(*this);
    return !Failed();
}

bool omBerArchive::WriteHeader() {
    // Types are numbered in the order of the objects that first use them, so a
    // tree always gives the same bytes.
    omDir typeTable = omDir::NewMap(kTypeTableBuckets);
    if (typeTable.IsNull()) return false;
    std::vector<const omObjectIdentifier*> typeIds;
    std::vector<int32_t> typeOfObject;
    typeOfObject.reserve(written_.size());
    for (const omValBaseData* object : written_) {
        const omObjectIdentifier* id = object->GetTypeId();
        if (!id) {
            SetError(kBerUnknownFormat);
            return false;
        }
        auto* known =
            static_cast<omValIntData*>(typeTable.FindTypedValue(*id, &omValIntData::NewIntValue));
        if (!known) {
            omValRef index(new omValIntData(static_cast<int32_t>(typeIds.size() + 1)));
            if (!index || !typeTable->AppendValue(*id, index.Get())) return false;
            known = static_cast<omValIntData*>(index.Detach());
            typeIds.push_back(id);
        }
        typeOfObject.push_back(known->GetValue());
    }
    for (auto it = typeOfObject.rbegin(); it != typeOfObject.rend(); ++it) WriteInteger(*it);
    WriteInteger(static_cast<int32_t>(typeOfObject.size()));
    for (auto it = typeIds.rbegin(); it != typeIds.rend(); ++it) (*it)->Encode(*this);
    WriteInteger(static_cast<int32_t>(typeIds.size()));
    format_->Encode(*this);
    return !Failed();
}

// ---------------------------------------------------------------- reading

bool omBerArchive::NextByte(uint8_t& byte) {
    if (!limits_.empty() && stream_.Position() >= limits_.back()) return false;
    if (stream_.HasError()) return false;
    byte = stream_.ReadByte();
    return !stream_.HasError();
}

bool omBerArchive::ReadTag(uint32_t& tag) {
    uint8_t octet;
    if (!NextByte(octet)) {
        SetError(kBerUnexpectedTag);
        return false;
    }
    tag = omBerExpandTag(octet);
    if ((octet & 0x1F) != 0x1F) return true;
    uint32_t number = 0;
    for (int i = 0;; ++i) {
        if (i == 4) {
            SetError(kBerUnknownTag);
            return false;
        }
        if (!NextByte(octet)) {
            SetError(kBerUnexpectedTag);
            return false;
        }
        number = (number << 7) | (octet & 0x7F);
        if (!(octet & 0x80)) break;
    }
    tag = (tag & 0xE0000000u) | number;
    return true;
}

bool omBerArchive::ReadLength() {
    uint8_t octet;
    if (!NextByte(octet)) {
        SetError(kBerBadLength);
        return false;
    }
    if (octet < 0x80) {
        currentLength_ = octet;
        return true;
    }
    if (octet == 0x80) {
        currentLength_ = -1;
        return true;
    }
    const int count = octet & 0x7F;
    if (count > 4) {
        SetError(kBerBadLength);
        return false;
    }
    int64_t length = 0;
    for (int i = 0; i < count; ++i) {
        if (!NextByte(octet)) {
            SetError(kBerBadLength);
            return false;
        }
        length = (length << 8) | octet;
    }
    currentLength_ = length;
    return true;
}

int64_t omBerArchive::Available() const {
    int64_t available = stream_.BytesLeft();
    if (!limits_.empty()) {
        const uint64_t position = stream_.Position();
        const int64_t inLimit =
            limits_.back() > position ? static_cast<int64_t>(limits_.back() - position) : 0;
        available = available < 0 ? inLimit : std::min(available, inLimit);
    }
    return available;
}

bool omBerArchive::EnterContents() {
    const int64_t length = currentLength_;
    const int64_t available = Available();
    if (length < 0 || (available >= 0 && length > available)) {
        SetError(kBerBadLength);
        return false;
    }
    limits_.push_back(stream_.Position() + static_cast<uint64_t>(length));
    return true;
}

bool omBerArchive::AtContentsEnd() const {
    return limits_.empty() ? Available() == 0 : stream_.Position() >= limits_.back();
}

bool omBerArchive::EnterNesting() {
    if (nesting_ >= kMaxNesting) {
        SetError(kBerBadStructure);
        return false;
    }
    ++nesting_;
    return true;
}

bool omBerArchive::ReadContents(uint8_t* out, size_t count) {
    if (count == 0) return !Failed();
    const int64_t available = Available();
    if (available >= 0 && static_cast<uint64_t>(available) < count) return false;
    if (stream_.HasError()) return false;
    return stream_.ReadBytes(out, count) == count && !stream_.HasError();
}

bool omBerArchive::ReadContents(std::vector<uint8_t>& out, size_t count) {
    const int64_t available = Available();
    if (available >= 0 && static_cast<uint64_t>(available) < count) return false;
    // Grow with the bytes actually read, never by the count alone.
    while (count > 0) {
        const size_t step = std::min(count, kReadChunk);
        const size_t old = out.size();
        out.resize(old + step);
        if (!ReadContents(out.data() + old, step)) return false;
        count -= step;
    }
    return true;
}

omValBaseData* omBerArchive::ReadAnyPrimitive() {
    uint32_t tag;
    if (!ReadTag(tag)) return nullptr;
    omTypeKey factory = nullptr;
    switch (tag) {
        case omBerExpandTag(kTagBoolean):
            factory = &omValBoolData::CreateInstance;
            break;
        case omBerExpandTag(kTagInteger):
            factory = &omValIntData::NewIntValue;
            break;
        case omBerExpandTag(kTagOctetString):
            factory = &omValStringData::CreateInstance;
            break;
        case omBerExpandTag(kTagNull):
            factory = &omValNullData::CreateInstance;
            break;
        case omBerExpandTag(kTagObjectId):
            factory = &omObjectIdentifier::CreateInstance;
            break;
        default:
            SetError(kBerUnknownTag);
            return nullptr;
    }
    omValRef value(factory());
    if (!value || !ReadLength()) return nullptr;
    if (currentLength_ < 0) {
        SetError(kBerBadLength);
        return nullptr;
    }
    if (const int rc = value->DecodePrimitive(*this); rc != kBerOk) {
        SetError(rc);
        return nullptr;
    }
    return value.Detach();
}

bool omBerArchive::ReadIntegerTLV(int32_t& value) {
    omValIntData integer;
    if (integer.Decode(*this) != kBerOk) return false;
    value = integer.GetValue();
    return true;
}

bool omBerArchive::ReadIdentifier(omObjectIdentifier& id) {
    if (id.Decode(*this) == kBerOk) return true;
    SetError(kBerBadStructure);
    return false;
}

bool omBerArchive::ReadCount(int32_t& count) {
    if (!ReadIntegerTLV(count) || count < -1) {
        SetError(kBerBadStructure);
        return false;
    }
    if (count == -1) count = 0;
    return true;
}

bool omBerArchive::ReadHeader() {
    omObjectIdentifier format;
    if (!ReadIdentifier(format)) return false;
    if (!format.Equals(*format_)) {
        SetError(kBerUnknownFormat);
        return false;
    }
    int32_t typeCount;
    if (!ReadCount(typeCount)) return false;
    // Each type identifier takes at least 2 bytes and each object index 3.
    const int64_t left = stream_.BytesLeft();
    if (left >= 0 && typeCount > left / 2) {
        SetError(kBerBadStructure);
        return false;
    }
    types_.clear();
    types_.reserve(std::min<size_t>(typeCount, kReserveLimit));
    for (int32_t t = 0; t < typeCount; ++t) {
        omObjectIdentifier id;
        if (!ReadIdentifier(id)) return false;
        const omObjectInfoData* info = registry_->IsBuilt() ? registry_->Find(id) : nullptr;
        if (!info || !info->GetRecord()) {
            SetError(kBerUnknownFormat);
            return false;
        }
        types_.push_back(info->GetRecord());
    }
    int32_t objectCount;
    if (!ReadCount(objectCount)) return false;
    const int64_t leftForObjects = stream_.BytesLeft();
    if (leftForObjects >= 0 && objectCount > leftForObjects / 3) {
        SetError(kBerBadStructure);
        return false;
    }
    ReleaseObjects(true);
    slots_.reserve(std::min<size_t>(size_t(objectCount) + 1, kReserveLimit));
    slots_.emplace_back();
    for (int32_t i = 0; i < objectCount; ++i) {
        int32_t typeIndex;
        if (!ReadIntegerTLV(typeIndex) || typeIndex < 1 || typeIndex > typeCount ||
            !types_[typeIndex - 1]->factory) {
            SetError(kBerBadStructure);
            return false;
        }
        slots_.push_back(Slot{types_[typeIndex - 1], nullptr, false});
    }
    return true;
}

bool omBerArchive::ReadObjectRef(omValBaseData*& out) {
    out = nullptr;
    int32_t index;
    if (!ReadIntegerTLV(index) || index < 0 ||
        (index > 0 && static_cast<size_t>(index) >= slots_.size())) {
        SetError(kBerBadStructure);
        return false;
    }
    if (index == 0) return true;
    Slot& slot = slots_[index];
    if (!slot.object) {
        slot.object = slot.type->factory();
        if (!slot.object) {
            SetError(kBerBadStructure);
            return false;
        }
    }
    edges_.emplace_back(decoding_.empty() ? 0u : decoding_.back(), static_cast<uint32_t>(index));
    if (!ReadLength()) return false;
    if (currentLength_ < 0) {
        SetError(kBerBadLength);
        return false;
    }
    if (currentLength_ > 0) {
        // An object is filled by exactly one of its references.
        if (slot.filled) {
            SetError(kBerBadStructure);
            return false;
        }
        slot.filled = true;
        if (!EnterContents()) return false;
        if (!EnterNesting()) {
            LeaveContents();
            return false;
        }
        decoding_.push_back(static_cast<uint32_t>(index));
        const int rc = slot.object->Decode(*this);
        decoding_.pop_back();
        LeaveNesting();
        const bool whole = rc == kBerOk && AtContentsEnd();
        LeaveContents();
        if (!whole) {
            SetError(rc);
            SetError(kBerBadStructure);
            return false;
        }
    }
    slot.object->AddRef();
    out = slot.object;
    return true;
}

bool omBerArchive::ReadRoot(omDir& handle, const omObjectIdentifier* rootId) {
    handle.Release();
    omRef<omObjectIdentifier> basicDir;
    if (!rootId) {
        basicDir.Reset(omObjectIdentifier::New(omBasicDirTypeRecord.Arcs()));
        rootId = basicDir.Get();
    }
    omValRef marker(ReadAnyPrimitive());
    omValRef root;
    bool ok = rootId && marker && marker->IsOfType(&omObjectIdentifier::CreateInstance) &&
              marker->Equals(*rootId) && ReadLength() && EnterContents();
    if (ok) {
        omValBaseData* object = nullptr;
        ok = ReadObjectRef(object);
        root.Reset(object);
        LeaveContents();
    }
    ok = ok && (!root || root->IsDirectory()) && CheckObjectGraph();
    if (!ok || Failed()) {
        SetError(kBerBadStructure);
        root.Reset();
        ReleaseObjects(true);
        return false;
    }
    RehashMaps();
    handle = omDir(static_cast<omDirBaseContainer*>(root.Detach()), true);
    ReleaseObjects(false);
    return true;
}

// The objects and the references between them must form a tree or a DAG of
// bounded depth: a cycle would never be freed, and a deep chain would overflow
// the stack when the tree is released. Every directory must have been filled.
bool omBerArchive::CheckObjectGraph() {
    const size_t nodes = slots_.size();
    if (nodes == 0) return true;
    // Writers encode every directory in full once; one that only ever had
    // empty references has no contents (a map not even its buckets).
    for (const Slot& slot : slots_) {
        if (slot.object && !slot.filled && slot.object->IsDirectory()) {
            SetError(kBerBadStructure);
            return false;
        }
    }
    std::vector<uint32_t> firstEdge(nodes + 1, 0);
    for (const auto& [from, to] : edges_) ++firstEdge[from + 1];
    for (size_t i = 1; i <= nodes; ++i) firstEdge[i] += firstEdge[i - 1];
    std::vector<uint32_t> targets(edges_.size());
    std::vector<uint32_t> fill(firstEdge.begin(), firstEdge.end() - 1);
    for (const auto& [from, to] : edges_) targets[fill[from]++] = to;

    enum : uint8_t { kUnseen, kOnPath, kDone };
    std::vector<uint8_t> state(nodes, kUnseen);
    std::vector<uint32_t> height(nodes, 0);
    std::vector<std::pair<uint32_t, uint32_t>> path;  // node, next edge
    for (uint32_t start = 0; start < nodes; ++start) {
        if (state[start] != kUnseen) continue;
        state[start] = kOnPath;
        path.emplace_back(start, firstEdge[start]);
        while (!path.empty()) {
            auto& [node, edge] = path.back();
            if (edge < firstEdge[node + 1]) {
                const uint32_t next = targets[edge++];
                if (state[next] == kOnPath) {
                    SetError(kBerBadStructure);
                    return false;
                }
                if (state[next] == kUnseen) {
                    state[next] = kOnPath;
                    path.emplace_back(next, firstEdge[next]);
                }
                continue;
            }
            uint32_t h = 0;
            for (uint32_t e = firstEdge[node]; e < firstEdge[node + 1]; ++e) {
                h = std::max(h, height[targets[e]] + 1);
            }
            if (h > static_cast<uint32_t>(kMaxNesting)) {
                SetError(kBerBadStructure);
                return false;
            }
            height[node] = h;
            state[node] = kDone;
            path.pop_back();
        }
    }
    return true;
}

// Map entries are placed once every key is filled.
void omBerArchive::RehashMaps() {
    for (Slot& slot : slots_) {
        if (slot.object && slot.object->IsOfType(&omMapDir::CreateInstance)) {
            static_cast<omMapDir*>(slot.object)->Rehash();
        }
    }
}

void omBerArchive::ReleaseObjects(bool breakCycles) {
    if (breakCycles) {
        // Emptying every directory first frees trees whose references loop.
        for (Slot& slot : slots_) {
            if (auto* dir = omAsDirectory(slot.object)) dir->RemoveAll();
        }
    }
    for (Slot& slot : slots_) {
        if (slot.object) slot.object->Release();
    }
    slots_.clear();
    edges_.clear();
}
