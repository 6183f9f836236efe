// The stored form of "ADDR_INFO".
#include <array>
#include <memory>
#include <vector>

#include "addressdb/addr_group_info.h"
#include "addressdb/addr_info_data.h"
#include "foundation/values/ber_archive.h"
#include "foundation/values/big_endian.h"
#include "foundation/values/val_string_data.h"

namespace {

constexpr uint32_t kAddrInfoTag = omBerExpandTag(kTagAddrInfo);

size_t WriteUInt32BE(omBerArchive& archive, uint32_t value) {
    uint8_t bytes[4];
    omStoreBigEndian32(bytes, value);
    return archive.WriteBytes(bytes);
}

bool ReadUInt32BE(omBerArchive& archive, uint32_t& value) {
    uint8_t bytes[4];
    if (!archive.ReadContents(bytes, 4)) return false;
    value = omLoadBigEndian32(bytes);
    return true;
}

// A name field: a length and that many bytes (none for length 0).
size_t WriteName(omBerArchive& archive, std::string_view name) {
    const std::span<const uint8_t> bytes = omValStringData::AsBytes(name);
    return archive.WriteBytes(bytes) + archive.WriteLength(bytes.size());
}

// A name's length must be definite and stay inside the value's contents.
int ReadName(omBerArchive& archive, std::vector<uint8_t>& name) {
    if (archive.AtContentsEnd()) return archive.Fail(kBerEntryFailed);
    if (!archive.ReadLength()) return archive.FailWith(kBerEntryFailed);
    const int64_t length = archive.CurrentLength();
    const int64_t available = archive.Available();
    if (length < 0 || (available >= 0 && length > available)) {
        return archive.Fail(kBerBadLength);
    }
    if (!archive.ReadContents(name, static_cast<size_t>(length))) {
        return archive.FailWith(kBerEntryFailed);
    }
    return kBerOk;
}

std::string_view AsText(const std::vector<uint8_t>& bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

struct InfoDeleter {
    void operator()(CAddrInfo* info) const { delete info; }
};

// Reads an info's contents (everything after the identifier and the length).
int ReadInfo(omBerArchive& archive, CAddrInfo& info) {
    uint32_t color;
    uint32_t hasGroup;
    if (!ReadUInt32BE(archive, color) || !ReadUInt32BE(archive, hasGroup)) {
        return archive.FailWith(kBerEntryFailed);
    }
    info.SetColor(color);
    if (hasGroup & 1) {
        omValBaseData* read = nullptr;
        if (!archive.ReadObjectRef(read)) return archive.FailWith(kBerBadStructure);
        const omValRef group(read);
        if (group) {
            // A group is named by a string; anything else is a damaged file.
            if (!group->IsOfType(&omValStringData::CreateInstance)) {
                return archive.Fail(kBerBadStructure);
            }
            if (!info.AttachOwnedGroup(*static_cast<omValStringData*>(group.Get()))) {
                return archive.Fail(kBerEntryFailed);
            }
        }
    }
    std::vector<uint8_t> systemName;
    std::vector<uint8_t> userName;
    int rc = ReadName(archive, systemName);
    if (rc == kBerOk) rc = ReadName(archive, userName);
    if (rc != kBerOk) return rc;
    if (!archive.AtContentsEnd()) return archive.Fail(kBerBadStructure);

    CAddrInfo::NameEditor edit(info);
    const bool named = edit.SetSystemName(AsText(systemName)) &&
                       edit.SetUserName(AsText(userName.empty() ? systemName : userName));
    return named ? kBerOk : archive.Fail(kBerEntryFailed);
}

}  // namespace

size_t omDirAddrInfoData::Encode(omBerArchive& archive) const {
    const CAddrInfo* info = Info();
    CAddrInfo::Names names;
    uint32_t color = 0;
    omValStringData* groupName = nullptr;
    if (info) {
        names = info->GetNames();
        color = info->GetColor();
        if (const CAddrGroupInfo* group = info->Group()) groupName = group->GetNameValue();
    }
    // Back to front: the last field first.
    size_t content = WriteName(archive, names.user == names.system ? "" : names.user.view());
    const bool storeSystem = (names.flags & kAddrSystemNameStored) && !(names.system == names.raw);
    content += WriteName(archive, storeSystem ? names.system.view() : "");
    if (groupName) content += archive.WriteObjectRef(groupName);
    content += WriteUInt32BE(archive, groupName ? 1 : 0);
    content += WriteUInt32BE(archive, color);
    return content + archive.WriteLength(content) + archive.WriteTag(kTagAddrInfo);
}

int omDirAddrInfoData::Decode(omBerArchive& archive) {
    uint32_t tag;
    if (!archive.ReadTag(tag)) return archive.FailWith(kBerUnexpectedTag);
    if (tag != kAddrInfoTag) return archive.Fail(kBerUnexpectedTag);
    if (!archive.ReadLength()) return archive.FailWith(kBerEntryFailed);
    return DecodePrimitive(archive);
}

int omDirAddrInfoData::DecodePrimitive(omBerArchive& archive) {
    const int64_t length = archive.CurrentLength();
    if (length == 0) return archive.Fail(kBerBadStructure);
    const int64_t available = archive.Available();
    if (length > 0 && available >= 0 && length > available) {
        return archive.Fail(kBerEntryFailed);
    }
    if (!archive.EnterContents()) return archive.FailWith(kBerBadLength);
    std::unique_ptr<CAddrInfo, InfoDeleter> info(new CAddrInfo());
    const int rc = info ? ReadInfo(archive, *info) : archive.Fail(kBerEntryFailed);
    archive.LeaveContents();
    if (rc == kBerOk) AdoptInfo(info.release());
    return rc;
}
