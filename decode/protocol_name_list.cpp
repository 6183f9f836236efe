/*
 * Implements "PROT_NAME_LIST", a list value whose elements are string values, one per protocol
 * name. New, Clone and Assign fill it by appending or copying elements and release a partly built
 * list on failure. EncodeBare and DecodeBare turn the whole list into BER bytes and back through a
 * block stream and an archive.
 */
#include "decode/protocol_name_list.h"

#include "foundation/values/ber_archive.h"
#include "foundation/values/block_stream.h"

namespace {

constexpr uint32_t kProtNameListArcs[] = {1, 3, 6, 1, 4, 1, 32473, 2, 2, 23};

}  // namespace

omTypeRecord CProtocolNameList::typeRecord{"PROT_NAME_LIST", kProtNameListArcs,
                                           &CProtocolNameList::CreateInstance};

omValBaseData* CProtocolNameList::CreateInstance() { return new CProtocolNameList(); }

CProtocolNameList* CProtocolNameList::New(std::span<const std::string> names) {
    auto* list = new CProtocolNameList();
    if (!list) return nullptr;
    for (const std::string& name : names) {
        if (!list->AppendName(name)) {
            // The partly filled list is released rather than returned incomplete.
            list->Release();
            return nullptr;
        }
    }
    return list;
}

omValBaseData* CProtocolNameList::Clone() const {
    auto* copy = new CProtocolNameList();
    if (copy && !copy->CopyElements(*this)) {
        copy->Release();
        return nullptr;
    }
    return copy;
}

bool CProtocolNameList::Equals(const omValBaseData& other) const {
    return other.IsOfType(&CreateInstance) &&
           EqualElements(static_cast<const CProtocolNameList&>(other));
}

bool CProtocolNameList::Assign(const omValBaseData& other) {
    if (!other.IsOfType(&CreateInstance)) return false;
    // Without this check, RemoveAll would empty the source before it is copied.
    if (&other == this) return true;
    RemoveAll();
    return CopyElements(static_cast<const CProtocolNameList&>(other));
}

bool CProtocolNameList::AppendName(std::string_view name) {
    omValStringData* text = omValStringData::New(name);
    return text && Append(text);
}

std::vector<std::string> CProtocolNameList::Names() const {
    std::vector<std::string> names;
    // GetCount sizes the vector up front, so the loop adds names without regrowing it.
    names.reserve(static_cast<size_t>(GetCount()));
    omValBaseListIterator it(*this);
    while (const omValBaseData* value = it.NextValue()) {
        names.emplace_back(static_cast<const omValStringData*>(value)->View());
    }
    return names;
}

std::vector<uint8_t> CProtocolNameList::EncodeBare() const {
    omBlockStream stream;
    if (!stream.BeginWrite()) return {};
    omBerArchive archive(stream);
    Encode(archive);
    if (archive.ErrorCode() != kBerOk) return {};
    return stream.ToBytes();
}

int CProtocolNameList::DecodeBare(std::span<const uint8_t> bytes) {
    RemoveAll();
    omBlockStream stream;
    if (!stream.BeginReadingBytes(bytes)) return kBerBadStructure;
    omBerArchive archive(stream);
    int rc = Decode(archive);
    // Decode may return success while the archive holds an error, so in that case the archive's
    // code is returned instead.
    if (rc == kBerOk && archive.ErrorCode() != kBerOk) rc = archive.ErrorCode();
    // A failed decode leaves the list empty, never half filled.
    if (rc != kBerOk) RemoveAll();
    return rc;
}
