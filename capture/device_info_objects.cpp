#include "capture/device_info_objects.h"

namespace {

constexpr uint16_t kNullTag = 0x0000;
constexpr uint16_t kNewClassTag = 0xFFFF;
constexpr uint16_t kClassTag = 0x8000;
constexpr uint16_t kBigIndexTag = 0x7FFF;
constexpr uint32_t kBigClassFlag = 0x80000000;
constexpr uint16_t kSchema = 1;
constexpr uint16_t kMaxClassName = 64;

}  // namespace

void DeviceInfoObjectWriter::Write(ArchiveWriter& archive, const CDeviceInfo* info) {
    if (!info) {
        archive.WriteU16(kNullTag);
        return;
    }
    if (auto known = objects_.find(info); known != objects_.end()) {
        WriteIndex(archive, known->second, false);
        return;
    }
    const std::string className = info->GetRuntimeClassName();
    if (auto cls = classes_.find(className); cls != classes_.end()) {
        WriteIndex(archive, cls->second, true);
    } else {
        archive.WriteU16(kNewClassTag);
        archive.WriteU16(kSchema);
        archive.WriteU16(static_cast<uint16_t>(className.size()));
        archive.WriteBytes({reinterpret_cast<const uint8_t*>(className.data()), className.size()});
        classes_[className] = nextIndex_++;
    }
    objects_[info] = nextIndex_++;
    info->Serialize(archive);
}

void DeviceInfoObjectWriter::WriteIndex(ArchiveWriter& archive, uint32_t index, bool isClass) {
    if (index < kBigIndexTag) {
        archive.WriteU16(static_cast<uint16_t>(isClass ? (kClassTag | index) : index));
    } else {
        archive.WriteU16(kBigIndexTag);
        archive.WriteU32(isClass ? (kBigClassFlag | index) : index);
    }
}

const DeviceInfoObjectReader::Entry* DeviceInfoObjectReader::At(uint32_t index) const {
    if (index == 0 || index > entries_.size()) return nullptr;
    return &entries_[index - 1];
}

DeviceInfoObjectReader::Result DeviceInfoObjectReader::Read(ArchiveReader& archive,
                                                            const CDeviceInfo** info) {
    uint16_t tag = 0;
    if (!archive.ReadU16(tag)) return Result::kBad;
    if (tag == kNullTag) return Result::kNull;
    if (tag == kNewClassTag) {
        uint16_t schema = 0, length = 0;
        if (!archive.ReadU16(schema) || !archive.ReadU16(length)) return Result::kBad;
        if (schema != kSchema || length > kMaxClassName) return Result::kBad;
        std::string className(length, '\0');
        if (!archive.ReadBytes(className.data(), length)) return Result::kBad;
        entries_.push_back({className, nullptr});
        return ReadNewObject(archive, className, info);
    }
    uint32_t index = tag;
    bool isClass = (tag & kClassTag) != 0;
    if (tag == kBigIndexTag) {
        if (!archive.ReadU32(index)) return Result::kBad;
        isClass = (index & kBigClassFlag) != 0;
        index &= ~kBigClassFlag;
    } else if (isClass) {
        index = tag & ~kClassTag;
    }
    const Entry* entry = At(index);
    if (!entry || (entry->object == nullptr) != isClass) return Result::kBad;
    if (!isClass) {
        *info = entry->object;
        return Result::kObject;
    }
    return ReadNewObject(archive, entry->className, info);
}

DeviceInfoObjectReader::Result DeviceInfoObjectReader::ReadNewObject(ArchiveReader& archive,
                                                                     const std::string& className,
                                                                     const CDeviceInfo** info) {
    std::unique_ptr<CDeviceInfo> object = CreateDeviceInfo(className);
    if (!object || !object->Serialize(archive, book_)) return Result::kBad;
    entries_.push_back({std::string(), object.get()});
    *info = object.get();
    owned_.push_back(std::move(object));
    return Result::kObject;
}
